#!/usr/bin/env python3
"""Holds docs/json.md to the published schemas: the fields each command's
document is said to have are the schema's properties, no more and no less.
Usage: docs_match.py DOCS_JSON_MD SCHEMAS_DIR"""
import json
import pathlib
import re
import sys

# The schema of each document that docs/json.md describes, by the command
# its heading line starts with.
SCHEMAS = {"list": "list.json", "check": "check.json", "install": "install.json",
           "remove": "remove.json", "dsn add": "dsn-add.json", "apply": "apply.json"}


def keys_of(shape):
    """The top-level keys of a shape written as `{"a", "b": "x", "c": [...]}`."""
    keys, depth, expect_key, i = [], 0, False, 0
    while i < len(shape):
        ch = shape[i]
        if ch in "{[":
            depth += 1
            expect_key = depth == 1 and ch == "{"
        elif ch in "}]":
            depth -= 1
        elif ch == "," and depth == 1:
            expect_key = True
        elif ch == ":" and depth == 1:
            expect_key = False
        elif ch == '"':
            end = shape.index('"', i + 1)
            if depth == 1 and expect_key:
                keys.append(shape[i + 1:end])
                expect_key = False
            i = end
        i += 1
    return set(keys)


def properties(schema, schemas):
    """The properties a document of `schema` may have, through allOf and $ref."""
    found = set(schema.get("properties", {}))
    for part in schema.get("allOf", []):
        if "$ref" in part:
            file, _, pointer = part["$ref"].partition("#")
            target = schemas[file]
            for step in pointer.strip("/").split("/"):
                target = target[step]
            found |= properties(target, schemas)
        else:
            found |= properties(part, schemas)
    return found


def table_fields(lines, start):
    """The field names in the first column of the table after line `start`."""
    fields, seen_table = set(), False
    for line in lines[start + 1:]:
        if line.startswith("|"):
            seen_table = True
            first = line.split("|")[1]
            fields |= set(re.findall(r"`([A-Za-z]+)`", first))
        elif seen_table or (line.strip() and not line.startswith("|")):
            break
    fields.discard("field")
    return fields


def main():
    lines = pathlib.Path(sys.argv[1]).read_text(encoding="utf-8").splitlines()
    schemas = {p.name: json.loads(p.read_text(encoding="utf-8"))
               for p in pathlib.Path(sys.argv[2]).glob("*.json")}
    failures, checked = 0, set()
    for n, line in enumerate(lines):
        m = re.match(r"^`([a-z ]+)`.*?: `(\{.*?\})`(.*)$", line)
        if not m or m.group(1) not in SCHEMAS:
            continue
        command = m.group(1)
        checked.add(command)
        said = keys_of(m.group(2)) | set(re.findall(r"`([A-Za-z]+)`", m.group(3)))
        schema = schemas[SCHEMAS[command]]
        have = properties(schema, schemas)
        if said != have:
            failures += 1
            print(f"{command}: docs/json.md says {sorted(said)}, the schema has {sorted(have)}")
        if command == "list":
            rows = table_fields(lines, n)
            driver = set(schema["properties"]["drivers"]["items"]["properties"])
            if rows != driver:
                failures += 1
                print(f"list: the table lists {sorted(rows)}, a driver has {sorted(driver)}")
    for command in sorted(set(SCHEMAS) - checked):
        failures += 1
        print(f"{command}: docs/json.md has no line describing its document")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
