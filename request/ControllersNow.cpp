/*
 * Copies the controller blocks, derives one identity per block at the same index, and wipes the
 * blocks before replacement or destruction.
 */
#include "ControllersNow.h"

#include <algorithm>

#include "RequestTexts.h"

ControllersNow::ControllersNow(const CONTROLLER_BLOCK* blocks, int count)
{
    // A null pointer forces count to 0, leaving both lists empty.
    count = blocks == nullptr ? 0 : std::clamp(count, 0, kMaxControllers);
    m_blocks.assign(blocks, blocks + count);
    for (const CONTROLLER_BLOCK& block : m_blocks)
        m_identities.push_back(IdentityOfBlock(block));
}

ControllersNow& ControllersNow::operator=(const ControllersNow& other)
{
    // Self-assignment would wipe its own source.
    if (this != &other) {
        // Assignment may free or shorten the old buffer, leaving passwords behind.
        Wipe();
        m_blocks = other.m_blocks;
        m_identities = other.m_identities;
    }
    return *this;
}

ControllersNow::~ControllersNow() { Wipe(); }

void ControllersNow::Wipe()
{
    if (!m_blocks.empty())
        WipeBytes(m_blocks.data(), m_blocks.size() * sizeof(CONTROLLER_BLOCK));
}
