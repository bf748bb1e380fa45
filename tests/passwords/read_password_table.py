"""Reads a password table with the python3-dbf module, an independent reader
of the table format, and prints one line per record:

  deleted|NAME|PASSWORD as hex|DATE|LASTDATE|LASTTIME|PROGRAM|EXCLUDE|COMMENT

then a last line "size <bytes>". Dates print as YYYY-MM-DD, text trimmed of
trailing blanks.
"""
import os
import shutil
import sys
import tempfile

import dbf

path = sys.argv[1]
# The module takes only names ending in .dbf: read a copy so named.
work = tempfile.mkdtemp()
copy = os.path.join(work, "table.dbf")
shutil.copyfile(path, copy)
table = dbf.Table(copy, codepage="cp437")
table.open(dbf.READ_ONLY)
try:
    for record in table:
        password = record.password
        if isinstance(password, str):
            password = password.encode("cp437")
        fields = [
            "*" if dbf.is_deleted(record) else " ",
            record.name.rstrip(),
            password.rstrip(b" ").hex(),
            str(record.date),
            str(record.lastdate),
            record.lasttime.rstrip(),
            record.program.rstrip(),
            record.exclude.rstrip(),
            record.comment.rstrip(),
        ]
        print("|".join(fields))
finally:
    table.close()
    shutil.rmtree(work)
print("size", os.path.getsize(path))
