// The top base layer's header.
