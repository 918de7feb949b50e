"""Runs the sim tests that write every writing command's --json document,
then validates each document against the published schema of its command."""
import json
import os
import pathlib
import subprocess
import sys
import tempfile

import jsonschema
import referencing

SCHEMAS = {
    "install": "install.json",
    "remove": "remove.json",
    "dsn add": "dsn-add.json",
    "dsn remove": "dsn-remove.json",
    "dsn move": "dsn-move.json",
    "dsn import": "dsn-import.json",
}


def main(binary, schema_dir):
    resources = []
    schemas = {}
    for path in pathlib.Path(schema_dir).glob("*.json"):
        schema = json.loads(path.read_text(encoding="utf-8"))
        jsonschema.Draft202012Validator.check_schema(schema)
        schemas[path.name] = schema
        resources.append((schema["$id"], referencing.Resource.from_contents(schema)))
    registry = referencing.Registry().with_resources(resources)
    with tempfile.TemporaryDirectory() as out:
        env = dict(os.environ, TOLVANE_WRITE_DOCUMENTS=out)
        run = subprocess.run([binary, "--gtest_filter=WriteDocuments.*"], env=env,
                             capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout, run.stderr)
            return 1
        documents = sorted(pathlib.Path(out).glob("*.json"))
        commands = set()
        failures = 0
        for path in documents:
            document = json.loads(path.read_text(encoding="utf-8"))
            commands.add(document["command"])
            schema = schemas[SCHEMAS[document["command"]]]
            validator = jsonschema.Draft202012Validator(schema, registry=registry)
            for error in validator.iter_errors(document):
                failures += 1
                print(f"{path.name}: {'/'.join(map(str, error.absolute_path))}: {error.message}")
        missing = set(SCHEMAS) - commands
        if missing:
            print("no document of:", ", ".join(sorted(missing)))
            failures += 1
        print(f"{len(documents)} documents, {failures} failures")
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
