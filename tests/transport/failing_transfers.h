// A drive provider over another: its drives fail (-1) every sector transfer the test's rule
// picks and pass every other call on unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "platform/drive.h"

// True to fail the transfer; `write` tells a write from a read, `buffer` holds what a write
// would write.
using FailTransfer = std::function<bool(bool write, const void* buffer, uint32_t length)>;

class FailingTransfers final : public platform::DriveProvider {
public:
    FailingTransfers(std::shared_ptr<platform::DriveProvider> inner, FailTransfer fail)
        : inner_(std::move(inner)), fail_(std::move(fail))
    {
    }
    std::unique_ptr<platform::Drive> Open(int number, platform::OpenError& error) override
    {
        auto drive = inner_->Open(number, error);
        return drive ? std::make_unique<Drive>(std::move(drive), fail_) : nullptr;
    }

private:
    class Drive final : public platform::Drive {
    public:
        Drive(std::unique_ptr<platform::Drive> inner, FailTransfer fail)
            : inner_(std::move(inner)), fail_(std::move(fail))
        {
        }
        platform::DiskUse SystemUse() const override { return inner_->SystemUse(); }
        int64_t ReadAt(int64_t offset, void* buffer, uint32_t length) override
        {
            return fail_(false, buffer, length) ? -1 : inner_->ReadAt(offset, buffer, length);
        }
        int64_t WriteAt(int64_t offset, const void* buffer, uint32_t length) override
        {
            return fail_(true, buffer, length) ? -1 : inner_->WriteAt(offset, buffer, length);
        }
        bool AtaIdentify(uint8_t data[512]) override { return inner_->AtaIdentify(data); }
        bool QueryStorageDescriptor(platform::StorageDescriptor& out) override
        {
            return inner_->QueryStorageDescriptor(out);
        }
        bool Flush() override { return inner_->Flush(); }
        bool WriteRefused() const override { return inner_->WriteRefused(); }

    private:
        std::unique_ptr<platform::Drive> inner_;
        FailTransfer fail_;
    };
    std::shared_ptr<platform::DriveProvider> inner_;
    FailTransfer fail_;
};
