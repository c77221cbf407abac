# A transcript for the scripted gdb: zero bytes, without end, from the start.
flood-bytes
