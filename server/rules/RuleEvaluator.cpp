/*
 * Walks a parsed rule expression and decides whether it grants. Grants makes one Evaluation per
 * call; Evaluate passes each node to a handler by its kind, and the handlers evaluate their
 * operands through Evaluate again. The first error stops the walk, travels up through the
 * KELVARA_TRY calls and ends in Grants as a refusal. Snapshots are lazy: they carry a tree and a
 * path, and the tree is read when a method needs the value there.
 */
#include "server/rules/RuleEvaluator.h"

#include "server/rules/AccessRules.h"

#include <re2/re2.h>

#include <cmath>
#include <variant>

namespace Server::Rules {

namespace {

using nlohmann::json;
using Kind = RuleExpression::Kind;

// An object read with val() or given as auth or query: its members are read with ".name".
struct MapValue {
    json object;
};

// The result of a list literal. hasChildren() is the one method that accepts it, and comparing it
// with == is an error.
struct ListValue {
    std::vector<std::string> items;
};

using Value = std::variant<std::monostate, bool, double, std::string, RuleSnapshot, MapValue, ListValue, const re2::RE2*>;
using Outcome = Engine::Result<Value>;

// The message reaches whoever calls the evaluation; Grants drops it and answers false.
Engine::Error Wrong(const std::string& what)
{
    return Engine::MakeError(what);
}

// Integers become doubles too, so those beyond 2^53 may be rounded. Whatever matches no case, null
// and arrays included, becomes the null of rules.
Value FromJson(const json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_object())
        return MapValue { value };
    return std::monostate {};
}

// The length of a string as JavaScript counts it, in UTF-16 code units.
double Utf16Length(const std::string& text)
{
    double units = 0;
    // Continuation bytes (10xxxxxx) add nothing, so each character counts at its lead byte. A lead
    // byte from 0xF0 up starts a four-byte character, which needs a surrogate pair: "é" (C3 A9)
    // counts 1, and the bytes F0 9F 98 80 count 2.
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80)
            units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::string NumberText(double number)
{
    // Whole numbers print without a fraction, so 3.0 joins a string as "3" where dump() would
    // write "3.0". The bound is 2^53, and it is tested before the cast because converting a double
    // outside the int64_t range is undefined.
    if (std::isfinite(number) && number == std::floor(number) && std::abs(number) < 9007199254740992.0)
        return std::to_string(int64_t(number));
    return json(number).dump();
}

// Keeps only a reference to the context, so it must not outlive it.
class Evaluation {
public:
    explicit Evaluation(const RuleContext& context)
        : context(context) { }

    // Recurses once for each level of the tree; the parser's limit on node height keeps the stack
    // bounded.
    Outcome Evaluate(const RuleExpression& node)
    {
        switch (node.kind) {
        case Kind::Null: return Value(std::monostate {});
        case Kind::Boolean: return Value(node.boolean);
        case Kind::Number: return Value(node.number);
        case Kind::String: return Value(node.name);
        // A borrowed pointer: the node keeps the RE2 alive, so this value must not outlive the
        // expression.
        case Kind::Regex: return Value(node.regex.get());
        case Kind::List: return List(node);
        case Kind::Variable: return Variable(node.name);
        case Kind::Unary: return Unary(node);
        case Kind::Binary: return Binary(node);
        case Kind::Ternary: {
            // Only the chosen branch is evaluated, so an error in the other one does not matter.
            // The operands are condition, yes, no.
            bool condition = KELVARA_TRY(Boolean(*node.operands[0]));
            return Evaluate(*node.operands[condition ? 1 : 2]);
        }
        case Kind::Member: return Member(node);
        case Kind::Call: return Call(node);
        }
        return Wrong("unknown expression");
    }

    // Evaluates a node that must give a boolean. There is no truthiness: null, 0 and '' are errors
    // here, not false.
    Engine::Result<bool> Boolean(const RuleExpression& node)
    {
        Value value = KELVARA_TRY(Evaluate(node));
        if (const bool* flag = std::get_if<bool>(&value))
            return *flag;
        return Wrong("not a boolean");
    }

private:
    Outcome List(const RuleExpression& node)
    {
        ListValue list;
        for (const auto& item : node.operands) {
            Value value = KELVARA_TRY(Evaluate(*item));
            auto* text = std::get_if<std::string>(&value);
            if (!text)
                return Wrong("list items are strings");
            // Moves the string out of the local value, which is not used again.
            list.items.push_back(std::move(*text));
        }
        return Value(std::move(list));
    }

    Outcome Variable(const std::string& name)
    {
        // data and newData share the location and differ in the tree; root uses the stored tree at
        // an empty path.
        if (name == "data")
            return Value(RuleSnapshot { context.current, context.location });
        if (name == "root")
            return Value(RuleSnapshot { context.current, DatabasePath() });
        if (name == "newData") {
            // Reads have no tree after a write, so newData is an error there and not null.
            if (!context.next)
                return Wrong("newData is not defined here");
            return Value(RuleSnapshot { context.next, context.location });
        }
        if (name == "auth")
            return FromJson(context.auth);
        if (name == "now")
            return Value(context.now);
        if (name == "query") {
            // A plain read carries a null query. The object built for "no query" takes its place,
            // so that members of query can still be read; it is built once, on first use.
            static const json plainRead = RuleRequest::QueryVariable(std::nullopt);
            return FromJson(context.query.is_null() ? plainRead : context.query);
        }
        // The names must be spelled as in the expression, with the leading "$", because they are
        // compared whole.
        for (const auto& [variable, key] : context.variables) {
            if (variable == name)
                return Value(key);
        }
        return Wrong("unknown variable " + name);
    }

    Outcome Unary(const RuleExpression& node)
    {
        Value operand = KELVARA_TRY(Evaluate(*node.operands[0]));
        if (node.name == "!") {
            if (const bool* flag = std::get_if<bool>(&operand))
                return Value(!*flag);
            return Wrong("! needs a boolean");
        }
        // The parser makes unary nodes for "!" and "-" alone, so what is left here is negation.
        if (const double* number = std::get_if<double>(&operand))
            return Value(-*number);
        return Wrong("- needs a number");
    }

    // Values of different types are unequal, not an error: 1 == '1' and null == false both give
    // false. Binary decides beforehand which pairs may be compared at all.
    static bool Equal(const Value& left, const Value& right)
    {
        if (left.index() != right.index())
            return false;
        if (std::holds_alternative<std::monostate>(left))
            return true;
        if (auto* flag = std::get_if<bool>(&left))
            return *flag == std::get<bool>(right);
        if (auto* number = std::get_if<double>(&left))
            return *number == std::get<double>(right);
        if (auto* text = std::get_if<std::string>(&left))
            return *text == std::get<std::string>(right);
        return false;
    }

    Outcome Binary(const RuleExpression& node)
    {
        const std::string& op = node.name;
        if (op == "&&" || op == "||") {
            bool left = KELVARA_TRY(Boolean(*node.operands[0]));
            // For "||" the right side of this test is true, so a left true settles the result; for
            // "&&" it is false, so a left false does. The right operand is then skipped together
            // with its errors, which lets auth != null && auth.uid == 'a' deny cleanly when auth
            // is null. An error on the left still fails the whole expression.
            if (left == (op == "||"))
                return Value(left);
            return Value(KELVARA_TRY(Boolean(*node.operands[1])));
        }
        // From here on both operands are evaluated, so an error in either one fails the operation.
        Value left = KELVARA_TRY(Evaluate(*node.operands[0]));
        Value right = KELVARA_TRY(Evaluate(*node.operands[1]));
        if (op == "==" || op == "!=") {
            // auth != null is how rules ask for a signed-in request, so an object may be
            // compared with null (and is never equal to it).
            auto isNull = [](const Value& value) { return std::holds_alternative<std::monostate>(value); };
            // Indexes 0 to 3 are null, boolean, number and string. This relies on the order of the
            // alternatives in Value, so a new alternative belongs after them.
            bool comparable = (left.index() <= 3 && right.index() <= 3) || (isNull(left) && std::holds_alternative<MapValue>(right))
                || (std::holds_alternative<MapValue>(left) && isNull(right));
            if (!comparable)
                return Wrong(op + " compares values, not snapshots or objects");
            // For "!=" the right side is false, which inverts the result: 1 != '1' has Equal
            // false, and false == false gives true.
            return Value(Equal(left, right) == (op == "=="));
        }
        auto* leftNumber = std::get_if<double>(&left);
        auto* rightNumber = std::get_if<double>(&right);
        auto* leftText = std::get_if<std::string>(&left);
        auto* rightText = std::get_if<std::string>(&right);
        // One string is enough to join: 'a' + 1 gives "a1". Two numbers fall through to the
        // addition below, and 'a' + true ends in the error for operands that are not numbers.
        if (op == "+" && (leftText || rightText) && (leftText || leftNumber) && (rightText || rightNumber)) {
            std::string joined = (leftText ? *leftText : NumberText(*leftNumber)) + (rightText ? *rightText : NumberText(*rightNumber));
            // The limit counts bytes, not characters.
            if (joined.size() > RuleEvaluator::MAX_STRING)
                return Wrong("the string grows too long");
            return Value(std::move(joined));
        }
        if (op == "<" || op == ">" || op == "<=" || op == ">=") {
            // Negative, zero or positive, as std::string::compare gives it. Strings compare byte
            // by byte, so '10' < '9' and 'B' < 'a'. Mixed operands are an error.
            int order;
            if (leftNumber && rightNumber)
                order = *leftNumber < *rightNumber ? -1 : (*leftNumber > *rightNumber ? 1 : 0);
            else if (leftText && rightText)
                order = leftText->compare(*rightText);
            else
                return Wrong(op + " compares two numbers or two strings");
            // NaN, as from 1e999 - 1e999, is neither less nor greater and leaves order at 0, so
            // without this test <= and >= would be true. When the left is a number here, the right
            // is one too.
            if (leftNumber && (std::isnan(*leftNumber) || std::isnan(*rightNumber)))
                return Value(false);
            bool result = op == "<" ? order < 0 : op == ">" ? order > 0
                : op == "<="                                ? order <= 0
                                                            : order >= 0;
            return Value(result);
        }
        if (!leftNumber || !rightNumber)
            return Wrong(op + " needs numbers");
        double a = *leftNumber, b = *rightNumber;
        if (op == "+")
            return Value(a + b);
        if (op == "-")
            return Value(a - b);
        if (op == "*")
            return Value(a * b);
        // Covers "%" as well as "/", since both reach this point.
        if (b == 0)
            return Wrong("division by zero");
        // fmod works on fractions and keeps the sign of the left operand: 5.5 % 2 is 1.5 and -7 %
        // 3 is -1.
        return Value(op == "/" ? a / b : std::fmod(a, b));
    }

    Outcome Member(const RuleExpression& node)
    {
        Value object = KELVARA_TRY(Evaluate(*node.operands[0]));
        if (auto* text = std::get_if<std::string>(&object)) {
            if (node.name == "length")
                return Value(Utf16Length(*text));
            return Wrong("strings have no member " + node.name);
        }
        if (auto* map = std::get_if<MapValue>(&object)) {
            // A missing member of an object is null, while a member of null is an error. So auth.a
            // is null when absent, but auth.a.b then fails.
            auto it = map->object.find(node.name);
            return it == map->object.end() ? Value(std::monostate {}) : FromJson(*it);
        }
        return Wrong("no member " + node.name + " here");
    }

    Engine::Result<std::vector<Value>> Arguments(const RuleExpression& node)
    {
        std::vector<Value> arguments;
        // Operand 0 is the value the method is called on, so the arguments start at 1.
        for (size_t i = 1; i < node.operands.size(); ++i)
            arguments.push_back(KELVARA_TRY(Evaluate(*node.operands[i])));
        return arguments;
    }

    // The type of the receiver picks the set of methods, so data.val().contains('x') is a string
    // call if a string is stored there. Objects, numbers, booleans and null have no methods.
    // Arguments are evaluated before the method is looked at.
    Outcome Call(const RuleExpression& node)
    {
        Value object = KELVARA_TRY(Evaluate(*node.operands[0]));
        std::vector<Value> arguments = KELVARA_TRY(Arguments(node));
        if (auto* snapshot = std::get_if<RuleSnapshot>(&object))
            return SnapshotCall(*snapshot, node.name, arguments);
        if (auto* text = std::get_if<std::string>(&object))
            return StringCall(*text, node.name, arguments);
        return Wrong(node.name + "() is not a method of this value");
    }

    static Engine::Result<std::string> TextArgument(const std::vector<Value>& arguments, size_t index, const std::string& method)
    {
        // A missing argument and one of the wrong type give the same error.
        if (index >= arguments.size() || !std::holds_alternative<std::string>(arguments[index]))
            return Wrong(method + "() takes a string");
        return std::get<std::string>(arguments[index]);
    }

    static Engine::Result<DatabasePath> ChildPath(const RuleSnapshot& snapshot, const std::vector<Value>& arguments, const std::string& method)
    {
        if (arguments.size() != 1)
            return Wrong(method + "() takes one path");
        std::string relative = KELVARA_TRY(TextArgument(arguments, 0, method));
        DatabasePath path = KELVARA_TRY(DatabasePath::FromRelative(relative));
        // A path without keys would lead back to the snapshot itself, so it is refused.
        if (path.IsRoot())
            return Wrong(method + "() needs a path");
        return snapshot.path.Append(path);
    }

    // Reads one location. A path beyond the depth limit counts as absent and the tree is not
    // asked, so a long chain of child() calls reads null instead of failing.
    static Engine::Result<json> ValueOf(const RuleData* tree, const DatabasePath& path)
    {
        if (path.Depth() > DatabasePath::MAX_DEPTH)
            return json();
        return tree->ValueAt(path);
    }

    Outcome SnapshotCall(const RuleSnapshot& snapshot, const std::string& method, const std::vector<Value>& arguments)
    {
        // Gives a snapshot whether or not anything is stored there; no read takes place.
        if (method == "child")
            return Value(RuleSnapshot { snapshot.tree, KELVARA_TRY(ChildPath(snapshot, arguments, method)) });
        if (method == "parent") {
            if (snapshot.path.IsRoot() || !arguments.empty())
                return Wrong("the root has no parent");
            // A copy of the keys, from which the path is rebuilt one key shorter: a/b/c becomes
            // a/b.
            auto keys = snapshot.path.Keys();
            keys.pop_back();
            DatabasePath parent;
            for (auto& key : keys)
                parent = parent.Child(std::move(key));
            return Value(RuleSnapshot { snapshot.tree, std::move(parent) });
        }
        if (method == "hasChild") {
            // Reads the child's own location, not the whole value of the snapshot.
            json child = KELVARA_TRY(ValueOf(snapshot.tree, KELVARA_TRY(ChildPath(snapshot, arguments, method))));
            return Value(!child.is_null());
        }
        if (method == "getPriority")
            return Value(std::monostate {});
        if (method == "hasChildren" && arguments.size() > 1)
            return Wrong("hasChildren() takes one list");
        if (method != "hasChildren" && !arguments.empty())
            return Wrong(method + "() takes no arguments");

        // The methods below need the value, so it is read once here. The argument counts are
        // checked first, and a call with too many arguments costs no read.
        json value = KELVARA_TRY(ValueOf(snapshot.tree, snapshot.path));
        if (method == "exists")
            return Value(!value.is_null());
        if (method == "val")
            return FromJson(value);
        if (method == "isNumber")
            return Value(value.is_number());
        if (method == "isString")
            return Value(value.is_string());
        if (method == "isBoolean")
            return Value(value.is_boolean());
        if (method == "hasChildren") {
            // A primitive or absent location has no children, whatever list is asked for.
            if (!value.is_object())
                return Value(false);
            if (arguments.empty())
                return Value(!value.empty());
            auto* list = std::get_if<ListValue>(&arguments[0]);
            if (!list)
                return Wrong("hasChildren() takes a list of keys");
            // Every key must be a direct child. A key is looked up as it stands and not split as a
            // path; an empty list is satisfied by any object.
            for (const auto& key : list->items) {
                if (!value.contains(key))
                    return Value(false);
            }
            return Value(true);
        }
        return Wrong(method + "() is not a method of a snapshot");
    }

    Outcome StringCall(const std::string& text, const std::string& method, const std::vector<Value>& arguments)
    {
        if (method == "toLowerCase" || method == "toUpperCase") {
            if (!arguments.empty())
                return Wrong(method + "() takes no arguments");
            std::string changed = text;
            bool lower = method == "toLowerCase";
            // Changes ASCII letters only, 32 being the distance between the cases ('A' is 65, 'a'
            // is 97). Bytes of multi-byte characters are left alone, so UTF-8 text stays intact.
            for (char& c : changed) {
                if (lower && c >= 'A' && c <= 'Z')
                    c = char(c + 32);
                else if (!lower && c >= 'a' && c <= 'z')
                    c = char(c - 32);
            }
            return Value(std::move(changed));
        }
        if (method == "matches") {
            if (arguments.size() != 1 || !std::holds_alternative<const re2::RE2*>(arguments[0]))
                return Wrong("matches() takes a regular expression literal");
            // The pattern may match anywhere in the text unless it is anchored: 'xabc' matches
            // /abc/ but not /^abc$/.
            return Value(RE2::PartialMatch(text, *std::get<const re2::RE2*>(arguments[0])));
        }
        if (method == "replace") {
            if (arguments.size() != 2)
                return Wrong("replace() takes two strings");
            std::string from = KELVARA_TRY(TextArgument(arguments, 0, method));
            std::string to = KELVARA_TRY(TextArgument(arguments, 1, method));
            // An empty search string would be found at every start without moving on, and the loop
            // below would not advance.
            if (from.empty())
                return Value(text);
            std::string replaced;
            // Replaces every occurrence. Each round copies the text up to the next match and then
            // adds the replacement; the search goes on in the original text, so inserted text is
            // not searched again. 'aaa'.replace('aa', 'b') finds a match at 0, goes on from 2, and
            // gives "ba".
            for (size_t start = 0;;) {
                size_t found = text.find(from, start);
                replaced.append(text, start, found == std::string::npos ? std::string::npos : found - start);
                // Tested in each round, so growth stops early; the last round, with the tail
                // added, tests the full result.
                if (replaced.size() > RuleEvaluator::MAX_STRING)
                    return Wrong("the string grows too long");
                if (found == std::string::npos)
                    break;
                replaced += to;
                start = found + from.size();
            }
            return Value(std::move(replaced));
        }
        if (arguments.size() != 1)
            return Wrong(method + "() takes one string");
        std::string part = KELVARA_TRY(TextArgument(arguments, 0, method));
        if (method == "contains")
            return Value(text.find(part) != std::string::npos);
        // compare() clips to the text's length, so a text shorter than the prefix simply differs.
        if (method == "beginsWith")
            return Value(text.compare(0, part.size(), part) == 0);
        // The sizes are compared first, because the unsigned subtraction would otherwise wrap and
        // compare() would throw.
        if (method == "endsWith")
            return Value(text.size() >= part.size() && text.compare(text.size() - part.size(), part.size(), part) == 0);
        return Wrong(method + "() is not a method of a string");
    }

    const RuleContext& context;
};

}

// An error and a plain false are both a refusal; nothing tells the caller which one it was.
bool RuleEvaluator::Grants(const RuleExpression& expression, const RuleContext& context)
{
    auto granted = Evaluation(context).Boolean(expression);
    return granted && *granted;
}

}
