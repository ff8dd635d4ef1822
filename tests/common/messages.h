// For the tests of programs that link the foundation: gives back the
// process-wide message state a case changes.
#ifndef PARVEX_TESTS_COMMON_MESSAGES_H
#define PARVEX_TESTS_COMMON_MESSAGES_H

#include <vrn>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace testcommon {

// The message registry's rows, the message search and the message prefix as
// they were when the object was made.
class MessagesKept {
public:
    MessagesKept()
        : rows_(vrn::MessageRegistry::Get()), search_(vrn::GetMessageSearch()),
          prefix_(vrn::GetMessagePrefix())
    {
    }
    ~MessagesKept()
    {
        vrn::MessageRegistry::Get() = rows_;
        vrn::SetMessageSearch(search_);
        vrn::SetMessagePrefix(prefix_.c_str());
    }
    MessagesKept(const MessagesKept &) = delete;
    MessagesKept &operator=(const MessagesKept &) = delete;

private:
    vrn::MessageRegistry rows_;
    vrn::MessageSearch search_;
    std::string prefix_;
};

// Takes messages out of the registry for one scope, as a translation lacking
// them would leave them.
class WithoutMessages {
public:
    explicit WithoutMessages(std::initializer_list<int> numbers)
    {
        for (int number : numbers) {
            const vrn::StringBase<char> index = vrn::MessageRegistry::IndexText(number);
            auto it = vrn::MessageRegistry::Get().find(index);
            if (it == vrn::MessageRegistry::Get().end())
                continue;
            saved.emplace_back(index, it->second);
            vrn::MessageRegistry::Get().erase(it);
        }
    }
    ~WithoutMessages()
    {
        for (const auto &entry : saved)
            vrn::MessageRegistry::Get()[entry.first] = entry.second;
    }
    WithoutMessages(const WithoutMessages &) = delete;
    WithoutMessages &operator=(const WithoutMessages &) = delete;

private:
    std::vector<std::pair<vrn::StringBase<char>, vrn::StringBase<char>>> saved;
};

} // namespace testcommon

#endif
