#pragma once
// The list of a typed test suite over the table kinds: the kinds' classes, in the order of the
// list (tables::TableTypes), so a new kind is tested by every such suite without being named.
#include "TableKinds.h"

#include <gtest/gtest.h>

#include <tuple>

namespace kindtypes {

template <class Tuple>
struct TypesOf;
template <class... Tables>
struct TypesOf<std::tuple<Tables...>> {
    using type = ::testing::Types<Tables...>;
};

// TYPED_TEST_SUITE(Suite, kindtypes::TableTypes): one run for each table kind.
using TableTypes = TypesOf<tables::TableTypes>::type;

}  // namespace kindtypes
