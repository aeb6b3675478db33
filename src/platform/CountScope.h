#pragma once
// Counts a state for the length of a scope: one more on the way in, one less on the way
// out, however the scope is left. Scopes of the same counter may nest.

namespace kadenzo {

class CountScope {
public:
    explicit CountScope(int& count) : count_(count) { ++count_; }
    ~CountScope() { --count_; }
    CountScope(const CountScope&) = delete;
    CountScope& operator=(const CountScope&) = delete;

private:
    int& count_;
};

} // namespace kadenzo
