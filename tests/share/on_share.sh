#!/bin/sh
# Runs a test program with its temporary directories (and so its drives and
# tables) on the SMB share that tests/share/with_smb_share.sh mounted; exit
# status 77 (skipped) when no share is mounted.
if [ -z "${VARN_SHARE_DIR:-}" ]; then
  echo "no share mounted (VARN_SHARE_DIR): run under tests/share/with_smb_share.sh"
  exit 77
fi
TMPDIR=$VARN_SHARE_DIR exec "$@"
