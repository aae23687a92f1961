// A header of the layer itself.
