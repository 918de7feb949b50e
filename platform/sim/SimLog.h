// One ordered record of the calls that the sim services receive, so that a
// test can check the order of operations across services.
#pragma once

#include <string>
#include <vector>

namespace tolvane::sim {

class SimLog {
  public:
    void Add(std::string entry) { entries_.push_back(std::move(entry)); }
    const std::vector<std::string>& Entries() const { return entries_; }
    void Clear() { entries_.clear(); }
    // The entries that start with one of `prefixes`, in order.
    std::vector<std::string> Starting(const std::vector<std::string>& prefixes) const {
        std::vector<std::string> out;
        for (const std::string& e : entries_) {
            for (const std::string& p : prefixes) {
                if (e.compare(0, p.size(), p) == 0) {
                    out.push_back(e);
                    break;
                }
            }
        }
        return out;
    }

  private:
    std::vector<std::string> entries_;
};

}  // namespace tolvane::sim
