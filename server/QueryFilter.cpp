/*
 * Picks the children that a query asks for in three steps: Apply drops those outside the bounds,
 * orders the rest and cuts them to the limit. Both the bounds and the sort go through CompareKeys
 * and CompareValues, so a child can't pass a bound under one order and be sorted under another.
 * The functions keep no state between calls.
 */
#include "server/QueryFilter.h"

#include "server/TreeValue.h"

#include <algorithm>

namespace Server {

using nlohmann::json;

namespace {

// Values of different ranks compare by rank alone, so the number 7 sorts before the string "1".
// The flag is tested first, as it decides whatever the value holds.
int Rank(const json& value, bool isObject)
{
    if (isObject)
        return 5;
    if (value.is_null())
        return 0;
    if (value.is_boolean())
        return value.get<bool>() ? 2 : 1;
    if (value.is_number())
        return 3;
    if (value.is_string())
        return 4;
    return 5;
}

template<typename T>
int Sign(T left, T right)
{
    return left < right ? -1 : (right < left ? 1 : 0);
}

}

int QueryFilter::CompareKeys(std::string_view left, std::string_view right)
{
    auto leftNumber = TreeValue::IntegerKey(left);
    auto rightNumber = TreeValue::IntegerKey(right);
    // Number keys 9 and 10 come out in that order, while as bytes "10" would precede "9".
    if (leftNumber && rightNumber)
        return Sign(*leftNumber, *rightNumber);
    if (leftNumber)
        return -1;
    if (rightNumber)
        return 1;
    int order = left.compare(right);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int QueryFilter::CompareValues(const json& left, bool leftIsObject, const json& right, bool rightIsObject)
{
    int leftRank = Rank(left, leftIsObject);
    int rightRank = Rank(right, rightIsObject);
    if (leftRank != rightRank)
        return Sign(leftRank, rightRank);
    if (leftRank == 3) {
        // Integers skip the conversion to double, which would make 9007199254740993 equal to
        // 9007199254740992.
        if (left.is_number_integer() && right.is_number_integer())
            return Sign(left.get<int64_t>(), right.get<int64_t>());
        return Sign(left.get<double>(), right.get<double>());
    }
    if (leftRank == 4) {
        int order = left.get_ref<const std::string&>().compare(right.get_ref<const std::string&>());
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    return 0;
}

std::vector<QueryChild> QueryFilter::Apply(std::vector<QueryChild> children, const Query& query)
{
    auto compareToBound = [&](const QueryChild& child, const json& bound) {
        // Needs bounds that hold strings; RequestOptions::Parse refuses others for this order.
        if (query.order == QueryOrder::Key)
            return CompareKeys(child.key, bound.get_ref<const std::string&>());
        return CompareValues(child.value, child.isObject, bound, false);
    };
    // Bounds are inclusive: a child equal to one stays. An object outranks a scalar bound, so
    // startAt keeps it while endAt drops it.
    std::erase_if(children, [&](const QueryChild& child) {
        if (query.equalTo && compareToBound(child, *query.equalTo) != 0)
            return true;
        if (query.startAt && compareToBound(child, *query.startAt) < 0)
            return true;
        if (query.endAt && compareToBound(child, *query.endAt) > 0)
            return true;
        return false;
    });
    auto before = [&](const QueryChild& left, const QueryChild& right) {
        if (query.order != QueryOrder::Key) {
            int order = CompareValues(left.value, left.isObject, right.value, right.isObject);
            if (order != 0)
                return order < 0;
        }
        return CompareKeys(left.key, right.key) < 0;
    };
    // A limited query only needs its end of the order sorted: a top ten of a large table is a
    // partial sort, not a full one.
    if (query.limitToFirst && children.size() > *query.limitToFirst) {
        std::partial_sort(children.begin(), children.begin() + *query.limitToFirst, children.end(), before);
        children.resize(*query.limitToFirst);
    } else if (query.limitToLast && children.size() > *query.limitToLast) {
        // Sorting backwards brings the last children to the front: of a, b, c, d with a limit of 2
        // it leaves d, c, which the reverse turns into c, d.
        auto after = [&](const QueryChild& left, const QueryChild& right) { return before(right, left); };
        std::partial_sort(children.begin(), children.begin() + *query.limitToLast, children.end(), after);
        children.resize(*query.limitToLast);
        std::reverse(children.begin(), children.end());
    } else {
        std::sort(children.begin(), children.end(), before);
    }
    return children;
}

}
