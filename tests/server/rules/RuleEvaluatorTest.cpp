/*
 * Checks rule expressions in two stages: RuleExpression::Parse turns text into an expression or an
 * error with its column, and RuleEvaluator::Grants runs it against a context. The context joins a
 * stored tree held in memory, an overlay showing the tree after a write, the matched path
 * variables, the credentials and the time. One table covers the language's operators and methods,
 * another the parse errors. The remaining tests make sure that oversized or costly expressions are
 * refused or finish quickly.
 */
#include "server/rules/RuleEvaluator.h"
#include "server/rules/RuleOverlay.h"

#include <gtest/gtest.h>

namespace Server::Rules {

using nlohmann::json;

namespace {

// A stored tree held in memory.
class MemoryTree : public RuleData {
public:
    // Parentheses matter here: with braces, nlohmann's initializer-list constructor may wrap the
    // value in a one-element array.
    explicit MemoryTree(json root)
        : root(std::move(root)) { }

    // Walks down one key at a time and returns a copy of what it reaches. The empty path yields
    // the whole tree. A missing key, or a step below a scalar such as users/bob/name/x, yields
    // null and not an error.
    Engine::Result<json> ValueAt(const DatabasePath& path) const override
    {
        const json* at = &root;
        for (const auto& key : path.Keys()) {
            // Must come before the lookup: operator[] on a const json has undefined behaviour for
            // a missing key and throws when the value is no object.
            if (!at->is_object() || !at->contains(key))
                return json();
            at = &(*at)[key];
        }
        return *at;
    }

private:
    json root;
};

// Empty text stands for the root. Other text has to be a valid path, since the result is taken
// without a check.
DatabasePath Path(std::string_view text)
{
    return text.empty() ? DatabasePath() : DatabasePath::FromRelative(text).Value();
}

struct Case {
    const char* expression;
    // False covers three outcomes that Grants does not tell apart: the boolean false, a value that
    // is no boolean, and an evaluation error. That is why the rows on errors also try the
    // expression under a negation.
    bool grants;
};

// Each expression is evaluated at /users/alice, where the stored record is replaced by
// {"name": "Alice B", "age": 31, "admin": true}; $user is "alice".
const Case CASES[] = {
    // Literals and logic.
    { "true", true },
    { "false", false },
    { "!false", true },
    { "true && false", false },
    { "false || true", true },
    { "true ? false : true", false },
    { "1 < 2 ? true : false", true },
    // A rule that evaluates to anything but the boolean true does not grant.
    { "1", false },
    { "'true'", false },
    { "null", false },
    // Errors make the whole rule false, even under !.
    { "!(data.child('nothing').val() > 1)", false },
    { "1 / 0 == 1", false },
    // Short-circuit: the right side is not evaluated, so its error does not count.
    { "true || data.val().missing.member", true },
    { "false && data.val().missing.member", false },
    // Equality never converts between types; === and !== are the same as == and !=.
    { "1 == 1", true },
    { "1 == '1'", false },
    { "1 === 1.0", true },
    { "'a' != 'b'", true },
    { "'a' !== 'a'", false },
    { "null == null", true },
    { "data.child('nothing').val() == null", true },
    // An object compares with null only (auth != null), and is never equal to it.
    { "data.val() != null", true },
    { "!(data.val() == null)", true },
    { "data.val() == data.val()", false },
    // Ordering compares numbers with numbers and strings with strings only.
    { "2 <= 2 && 2 >= 2 && 1 < 2 && 3 > 2", true },
    { "'abc' < 'abd'", true },
    { "'a' < 1", false },
    // Arithmetic and concatenation.
    { "2 + 3 * 4 == 14", true },
    { "(2 + 3) * 4 == 20", true },
    { "7 % 3 == 1 && 7 / 2 == 3.5", true },
    { "-(1 - 3) == 2", true },
    { "'ab' + 'cd' == 'abcd'", true },
    { "$user + '_' + 1 == 'alice_1'", true },
    // Variables: the key matched by $user, now, auth (null without credentials).
    { "$user == 'alice'", true },
    { "now > 1600000000000", true },
    { "auth == null", true },
    { "auth.uid == 'x'", false },
    // Snapshots: data is the stored value, newData the value after the write, root the tree.
    { "data.exists() && newData.exists()", true },
    { "data.child('age').val() == 30 && newData.child('age').val() == 31", true },
    { "newData.child('age').val() > data.child('age').val()", true },
    { "data.child('name').isString() && data.child('age').isNumber() && data.child('admin').isBoolean()", true },
    { "data.child('age').isString()", false },
    { "data.hasChild('name') && !data.hasChild('email')", true },
    { "data.hasChildren(['name', 'age'])", true },
    { "data.hasChildren(['name', 'email'])", false },
    { "data.hasChildren()", true },
    { "data.child('name').hasChildren()", false },
    { "data.parent().child('bob').exists()", true },
    { "data.parent().parent().child('config/open').val() == true", true },
    { "root.child('config').child('open').val() === true", true },
    { "root.child('users/' + $user + '/name').val() == 'Alice'", true },
    { "root.parent().exists()", false },
    { "data.getPriority() == null", true },
    { "newData.child('email').exists()", false },
    // Strings.
    { "data.child('name').val().length == 5", true },
    { "'é😀'.length == 3", true },
    { "newData.child('name').val().contains(' ')", true },
    { "data.child('name').val().beginsWith('Al') && data.child('name').val().endsWith('ce')", true },
    { "data.child('name').val().beginsWith('ce')", false },
    { "'a-b-c'.replace('-', '+') == 'a+b+c'", true },
    { "data.child('name').val().toLowerCase() == 'alice' && data.child('name').val().toUpperCase() == 'ALICE'", true },
    { "data.child('name').val().matches(/^A[a-z]+$/)", true },
    { "data.child('name').val().matches(/^a/)", false },
    { "data.child('name').val().matches(/^a/i)", true },
    { "newData.child('name').val().matches(/ B$/)", true },
    // Methods of the wrong value are errors.
    { "data.val().length == 1", false },
    { "(1).exists()", false },
    { "data.child('name').val().exists()", false },
    { "data.child('') == null", false },
};

class RuleEvaluatorTest : public ::testing::TestWithParam<Case> { };

// Rows worth knowing: the length of 'é😀' is 3 because it counts UTF-16 units, one for the letter
// and two for the emoji. In $user + '_' + 1 the number is turned into text, giving 'alice_1',
// although == never converts.
TEST_P(RuleEvaluatorTest, EvaluatesAsDocumented)
{
    const Case& one = GetParam();
    MemoryTree stored(json::parse(R"({"users": {"alice": {"name": "Alice", "age": 30, "admin": true}, "bob": {"name": "Bob"}},
        "config": {"open": true}})"));
    // One update replaces the whole record, so age reads 30 through data and 31 through newData.
    std::vector<RuleUpdate> updates { { Path("users/alice"), json::parse(R"({"name": "Alice B", "age": 31, "admin": true})") } };
    // Built from the two objects above, which are declared first and so outlive it.
    RuleOverlay next(stored, updates);

    // Lists the path variables the expression may name; the flag lets it use newData as well.
    RuleExpression::Scope scope { { "$user" }, true };
    auto expression = RuleExpression::Parse(one.expression, scope);
    // Every row has to parse, including those expected to fail, so their errors arise during
    // evaluation and not from syntax.
    ASSERT_TRUE(expression.HasValue()) << one.expression << ": " << expression.GetError().message;
    // The null json is auth without credentials, and 1.7e12 is now in milliseconds, later than the
    // 1600000000000 that one row compares it with.
    RuleContext context { Path("users/alice"), &stored, &next, { { "$user", "alice" } }, json(), 1.7e12 };
    EXPECT_EQ(RuleEvaluator::Grants(**expression, context), one.grants) << one.expression;
}

// Test names may hold only letters, digits and underscores, so the rows are named by index.
// Inserting a row renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Expressions, RuleEvaluatorTest, ::testing::ValuesIn(CASES),
    [](const ::testing::TestParamInfo<Case>& info) { return "Case" + std::to_string(info.index); });

struct ParseFailure {
    const char* expression;
    const char* message;
};

TEST(RuleExpressionTest, RefusesWhatDoesNotParseWithItsColumn)
{
    // Columns count from 1, and an early end is reported one past the text: "data.exists(" has 12
    // characters and fails at column 13. An unknown method is reported just after its opening
    // parenthesis, so exist gives 12 and not 6. In "a & b" the unknown variable is met before the
    // operator.
    const ParseFailure failures[] = {
        { "", "column 1: the expression ends early" },
        { "data.exists(", "column 13: the expression ends early" },
        { "data.exists() &&", "column 17: the expression ends early" },
        { "1 +* 2", "column 4: unexpected '*'" },
        { "foo == 1", "column 1: unknown variable 'foo'" },
        { "$room == 'a'", "column 1: unknown variable '$room'" },
        { "data.exist()", "column 12: unknown method 'exist'" },
        { "'open", "column 6: the string is not closed" },
        { "data.val().matches(/a(/)", "column 20: bad regular expression: missing ): a(" },
        { "data.val().matches(/a/g)", "column 23: unknown regular expression flag 'g'" },
        { "true true", "column 6: unexpected 't'" },
        { "a & b", "column 1: unknown variable 'a'" },
    };
    RuleExpression::Scope scope { { "$user" }, true };
    for (const auto& failure : failures) {
        auto parsed = RuleExpression::Parse(failure.expression, scope);
        // Stops at the first row that parses, since there is no error to read from it.
        ASSERT_FALSE(parsed.HasValue()) << failure.expression;
        EXPECT_EQ(parsed.GetError().message, failure.message) << failure.expression;
    }
}

TEST(RuleExpressionTest, NewDataIsUnknownInReadRules)
{
    // The same expression parses when the flag is true, so the refusal comes from the scope and
    // happens before any evaluation.
    RuleExpression::Scope scope { {}, false };
    auto parsed = RuleExpression::Parse("newData.exists()", scope);
    ASSERT_FALSE(parsed.HasValue());
    EXPECT_EQ(parsed.GetError().message, "column 1: unknown variable 'newData'");
}

TEST(RuleExpressionTest, BoundsNestingAndChainsInsteadOfOverflowingTheStack)
{
    RuleExpression::Scope scope;
    std::string parentheses = std::string(10000, '(') + "true" + std::string(10000, ')');
    auto nested = RuleExpression::Parse(parentheses, scope);
    ASSERT_FALSE(nested.HasValue());
    EXPECT_NE(nested.GetError().message.find("nested too deeply"), std::string::npos);

    // This text has no parentheses, so the limit on nesting does not cover it; the number of
    // operations is bounded separately.
    std::string chain = "true";
    for (int i = 0; i < 5000; ++i)
        chain += " && true";
    auto chained = RuleExpression::Parse(chain, scope);
    ASSERT_FALSE(chained.HasValue());
    EXPECT_NE(chained.GetError().message.find("too many operations"), std::string::npos);
}

TEST(RuleExpressionTest, StringsGrowOnlyUpToTheirLimit)
{
    RuleExpression::Scope scope;
    // Each replace doubles the string: 2^25 characters would be built without the limit.
    std::string expression = "'ab'";
    // Each round doubles the letters a and keeps the single b: ab, aab, aaaab. After 24 rounds
    // that would be 2^24 of them.
    for (int i = 0; i < 24; ++i)
        expression = "(" + expression + ").replace('a', 'aa')";
    expression += ".length > 0";
    auto parsed = RuleExpression::Parse(expression, scope);
    // Twenty-four levels stay within the parser's limits, so it is the evaluation that has to stop
    // the growth.
    ASSERT_TRUE(parsed.HasValue()) << parsed.GetError().message;
    MemoryTree stored { json() };
    RuleContext context { DatabasePath(), &stored, nullptr, {}, json(), 0 };
    // Any finished string would be longer than 0 and grant, so false shows that the evaluation
    // ended in an error.
    EXPECT_FALSE(RuleEvaluator::Grants(**parsed, context));
}

TEST(RuleExpressionTest, RegularExpressionsMatchInLinearTime)
{
    // The pattern that makes a backtracking matcher take exponential time.
    RuleExpression::Scope scope;
    // The '!' before the end makes a match impossible, which drives a backtracking matcher through
    // every way of splitting the run of letters.
    auto parsed = RuleExpression::Parse("'" + std::string(5000, 'a') + "!'.matches(/^(a+)+$/)", scope);
    ASSERT_TRUE(parsed.HasValue()) << parsed.GetError().message;
    MemoryTree stored { json() };
    RuleContext context { DatabasePath(), &stored, nullptr, {}, json(), 0 };
    // False is also the plain answer for text that does not match. No time is measured, so a slow
    // matcher would show up as a test that hangs.
    EXPECT_FALSE(RuleEvaluator::Grants(**parsed, context));
}

}

}
