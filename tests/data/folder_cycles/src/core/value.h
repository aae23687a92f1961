// The bottom of the sample tree: everyone includes it, it includes nobody.
