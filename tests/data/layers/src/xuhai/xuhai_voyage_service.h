// A feature's header.
