// Reading a JSON document back field by field: every accessor names the field it wanted, with
// the path to it ("results[3].minScale.trim"), so a damaged document says where.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace autocal {

// Wraps one JSON object together with its path in the document and hands out its fields as checked
// C++ values. The typed accessors go through value(), which throws std::runtime_error for an
// absent field, and then through wrong() if the type does not fit. object() and objects() return
// new JsonFields with a longer path, so errors deep in a document still name their full place.
class JsonFields {
public:
    JsonFields(const QJsonObject &object, std::string where) : object_(object), where_(std::move(where)) {}

    // A field that is present but null counts as there.
    bool has(const char *key) const { return object_.contains(QLatin1String(key)); }
    QJsonValue value(const char *key) const
    {
        if (!object_.contains(QLatin1String(key)))
            throw std::runtime_error("missing field " + name(key));
        return object_.value(QLatin1String(key));
    }
    std::string string(const char *key) const
    {
        const QJsonValue v = value(key);
        if (!v.isString())
            wrong(key, "a string");
        return v.toString().toStdString();
    }
    double number(const char *key) const
    {
        const QJsonValue v = value(key);
        if (!v.isDouble())
            wrong(key, "a number");
        return v.toDouble();
    }
    // Both bounds are allowed: from 0 to 7, 7 passes, while 7.5 fails because its cast gives 7.
    int integer(const char *key, int minimum, int maximum) const
    {
        const double n = number(key);
        if (n != static_cast<int>(n) || n < minimum || n > maximum)
            wrong(key, "a whole number from " + std::to_string(minimum) + " to " + std::to_string(maximum));
        return static_cast<int>(n);
    }
    bool boolean(const char *key) const
    {
        const QJsonValue v = value(key);
        if (!v.isBool())
            wrong(key, "true or false");
        return v.toBool();
    }
    // Only an explicit null gives nullopt; an absent field still throws, so optional values must
    // be written as null.
    std::optional<double> optionalNumber(const char *key) const
    {
        if (value(key).isNull())
            return std::nullopt;
        return number(key);
    }
    std::optional<int> optionalInteger(const char *key, int minimum, int maximum) const
    {
        if (value(key).isNull())
            return std::nullopt;
        return integer(key, minimum, maximum);
    }
    JsonFields object(const char *key) const
    {
        const QJsonValue v = value(key);
        if (!v.isObject())
            wrong(key, "an object");
        return JsonFields(v.toObject(), name(key));
    }
    // Keeps the order of the list, and one item that is not an object fails the whole call. The
    // index goes into the item's path, as in "results[3]".
    std::vector<JsonFields> objects(const char *key) const
    {
        std::vector<JsonFields> items;
        // The local variable hides the method of the same name, hence this->.
        const QJsonArray array = this->array(key);
        for (int i = 0; i < array.size(); ++i) {
            const std::string item = name(key) + "[" + std::to_string(i) + "]";
            if (!array[i].isObject())
                throw std::runtime_error("field " + item + " is not an object");
            items.emplace_back(array[i].toObject(), item);
        }
        return items;
    }
    QJsonArray array(const char *key) const
    {
        const QJsonValue v = value(key);
        if (!v.isArray())
            wrong(key, "a list");
        return v.toArray();
    }
    // Compares exactly, including case, and collects the names passed over, so the error can list
    // all the accepted ones. No return is needed at the end because wrong() does not come back.
    template <typename Enum, size_t N>
    Enum choice(const char *key, const std::pair<const char *, Enum> (&choices)[N]) const
    {
        const std::string text = string(key);
        std::string known;
        for (const auto &[name, value] : choices) {
            if (text == name)
                return value;
            known += std::string(known.empty() ? "" : ", ") + name;
        }
        wrong(key, "one of " + known);
    }
    const std::string &where() const { return where_; }

private:
    // An empty where_ marks the top level, whose keys stand without a leading dot.
    std::string name(const char *key) const { return where_.empty() ? key : where_ + "." + key; }
    [[noreturn]] void wrong(const char *key, const std::string &expected) const
    {
        throw std::runtime_error("field " + name(key) + " is not " + expected);
    }

    // Held by value, so a JsonFields can outlive the object it was made from.
    QJsonObject object_;
    std::string where_;
};

} // namespace autocal
