#include "platform/DescriptorRoom.h"

#include "tests/support/SoftDescriptorLimit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace {

// Descriptors this test opens and closes again.
class Opened {
public:
    explicit Opened(int n)
    {
        for (int i = 0; i < n; ++i)
            m_fds.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    }
    ~Opened()
    {
        for (const int fd : m_fds)
            ::close(fd);
    }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    bool ok() const
    {
        for (const int fd : m_fds) {
            if (fd < 0)
                return false;
        }
        return true;
    }
    // Closes the first, lowest one: a hole below the others.
    void closeFirst()
    {
        ::close(m_fds.front());
        m_fds.erase(m_fds.begin());
    }

private:
    std::vector<int> m_fds;
};

} // namespace

TEST(DescriptorRoom, CountsWhatIsOpenAgainstTheSoftLimit)
{
    const int open = DescriptorRoom::countOpen();
    ASSERT_GT(open, 2);
    SoftLimit limit(rlim_t(open + 100));
    ASSERT_TRUE(limit.ok());
    DescriptorRoom room;
    EXPECT_TRUE(room.leaves(90, 10));
    EXPECT_FALSE(room.leaves(91, 10));

    // 60 open now, the lowest of them closed again: the new lowest free
    // descriptor is far below the others, and 41 are left.
    Opened more(60);
    ASSERT_TRUE(more.ok());
    more.closeFirst();
    EXPECT_TRUE(room.leaves(39, 2));
    EXPECT_FALSE(room.leaves(40, 2));
    EXPECT_EQ(DescriptorRoom::countOpen(), open + 59);
}

// What the owner says it took counts at once, before the next count.
TEST(DescriptorRoom, WhatTheOwnerTookCountsBeforeTheNextCount)
{
    const int open = DescriptorRoom::countOpen();
    SoftLimit limit(rlim_t(open + 1000));
    ASSERT_TRUE(limit.ok());
    DescriptorRoom room;
    ASSERT_TRUE(room.leaves(500, 100));
    Opened more(400);
    ASSERT_TRUE(more.ok());
    room.took(400);
    EXPECT_FALSE(room.leaves(500, 101));
    EXPECT_TRUE(room.leaves(500, 100));
}
