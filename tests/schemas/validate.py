#!/usr/bin/env python3
"""Validates every JSON document the console tests kept against the schema
of its command in docs/schemas. A command is added with a line in SCHEMAS."""
import json
import pathlib
import sys

import jsonschema

# The schema of each command's --json document, by the name the console
# fixture gives the file: "check-12.json" is check's.
SCHEMAS = {
    "list": "list.json",
    "check": "check.json",
    "dsn-list": "dsn-list.json",
    "install": "install.json",
    "remove": "remove.json",
    "dsn-add": "dsn-add.json",
    "dsn-remove": "dsn-remove.json",
    "dsn-move": "dsn-move.json",
    "dsn-import": "dsn-import.json",
    "install-template": "install-template.json",
    "apply": "apply.json",
}


def validator_for(schemas_dir, schema_file):
    schemas = {}
    for path in schemas_dir.glob("*.json"):
        schema = json.loads(path.read_text(encoding="utf-8"))
        schemas[path.name] = schema
    schema = schemas[schema_file]
    cls = jsonschema.validators.validator_for(schema)
    cls.check_schema(schema)
    try:
        import referencing
        import referencing.jsonschema

        resources = []
        for name, s in schemas.items():
            resource = referencing.jsonschema.DRAFT202012.create_resource(s)
            resources.append((s.get("$id", name), resource))
        registry = referencing.Registry().with_resources(resources)
        return cls(schema, registry=registry, format_checker=cls.FORMAT_CHECKER)
    except ImportError:
        store = {s.get("$id", name): s for name, s in schemas.items()}
        resolver = jsonschema.RefResolver.from_schema(schema, store=store)
        return cls(schema, resolver=resolver)


def main():
    documents_dir = pathlib.Path(sys.argv[1])
    schemas_dir = pathlib.Path(sys.argv[2])
    validators = {c: validator_for(schemas_dir, f) for c, f in SCHEMAS.items()}
    checked = {c: 0 for c in SCHEMAS}
    failures = 0
    for path in sorted(documents_dir.glob("*.json")):
        command = path.name.rsplit("-", 1)[0]
        if command not in validators:
            continue  # no published schema for it yet
        document = json.loads(path.read_bytes().decode("utf-8"))
        errors = sorted(validators[command].iter_errors(document), key=lambda e: e.path)
        for error in errors:
            failures += 1
            where = "/".join(str(p) for p in error.absolute_path)
            print(f"{path.name}: {where}: {error.message}")
        checked[command] += 1
    for command, count in checked.items():
        if count == 0:
            failures += 1
            print(f"no {command} document was kept: the tests print none, or none were kept")
        else:
            print(f"{command}: {count} documents checked against {SCHEMAS[command]}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
