"""Checks documents of the molva tool against the schemas of its commands.

usage: validate_json.py SCHEMAS LIST

SCHEMAS is a JSON file with a "definitions" object (shared parts) and a
"commands" object (a schema for one item of each command's array); LIST
holds lines "COMMAND PATH" of the documents to check. Every failure is
printed; the exit status is 1 when there is one.
"""
import json
import sys

import jsonschema


def main():
    schemas_path, list_path = sys.argv[1], sys.argv[2]
    with open(schemas_path, encoding="utf-8") as f:
        schemas = json.load(f)
    definitions = schemas["definitions"]
    failures = 0
    with open(list_path, encoding="utf-8") as f:
        lines = [line.split(" ", 1) for line in f.read().splitlines() if line]
    for command, path in lines:
        item = schemas["commands"].get(command)
        if item is None:
            print(f"{command}: no schema")
            failures += 1
            continue
        schema = {"type": "array", "items": item, "definitions": definitions}
        with open(path, "rb") as f:
            raw = f.read()
        try:
            # Bytes that are not UTF-8 come as lone surrogates (\udcXX),
            # which Python's json module reads.
            document = json.loads(raw.decode("utf-8"))
        except ValueError as error:
            print(f"{command} ({path}): not JSON: {error}: {raw[:200]!r}")
            failures += 1
            continue
        validator = jsonschema.Draft7Validator(schema)
        for error in validator.iter_errors(document):
            where = "/".join(str(p) for p in error.absolute_path)
            print(f"{command} ({path}) at /{where}: {error.message}")
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
