"""Reads a help table (with its memo file) with the python3-dbf module, an
independent reader of the formats, and prints one line per record:

  MODULE|CALLPRG|HELPVAR|HELP_NOTE|LASTDATE|LASTUSER

text trimmed of trailing blanks, CR and LF in the note as \\r and \\n, the
date as YYYY-MM-DD (empty when blank).
"""
import sys

import dbf

table = dbf.Table(sys.argv[1], codepage="cp437")
table.open(dbf.READ_ONLY)
try:
    for record in table:
        note = record.help_note or ""
        fields = [
            record.module.rstrip(),
            record.callprg.rstrip(),
            record.helpvar.rstrip(),
            note.replace("\r", "\\r").replace("\n", "\\n"),
            record.lastdate.isoformat() if record.lastdate else "",
            record.lastuser.rstrip(),
        ]
        print("|".join(fields))
finally:
    table.close()
