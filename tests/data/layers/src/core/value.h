// The bottom layer of the sample tree.
