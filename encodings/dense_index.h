#ifndef DENSE_INDEX_H
#define DENSE_INDEX_H

// The dense indexes are made at compile time, each once, in an object of
// its own (<index>.cpp beside its header): the objects that read one see
// only its declaration, and so do not evaluate it again.  What is made from
// an index elsewhere (its UTF-8 forms) is made from its maker, which this
// template names beside the index's declaration.

template <const auto &Index> struct dense_index_maker;

#endif
