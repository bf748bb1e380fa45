"""Reads varnpas-user's list --json with Python's own JSON reader and prints
the module, the directory, the number of users and the keys of a user."""
import json
import sys

with open(sys.argv[1], encoding="utf-8") as f:
    doc = json.load(f)
keys = sorted({k for u in doc["users"] for k in u})
print(doc["module"], doc["directory"], len(doc["users"]), "users; keys:", " ".join(keys))
