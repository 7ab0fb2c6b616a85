// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "moduleresource.h"

#include <cstddef>

namespace lumivar {
namespace {

// Little-endian reads that fail instead of reading past the end.
class Bytes {
public:
    explicit Bytes(std::string_view data) : data_(data) {}

    bool Has(std::size_t at, std::size_t size) const { return at <= data_.size() && size <= data_.size() - at; }
    std::optional<std::uint32_t> U16(std::size_t at) const { return Number(at, 2); }
    std::optional<std::uint32_t> U32(std::size_t at) const { return Number(at, 4); }
    std::string_view Slice(std::size_t at, std::size_t size) const { return data_.substr(at, size); }

private:
    std::optional<std::uint32_t> Number(std::size_t at, std::size_t size) const {
        if (!Has(at, size))
            return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = size; i-- > 0;)
            value = (value << 8) | std::uint8_t(data_[at + i]);
        return value;
    }

    std::string_view data_;
};

struct Section {
    std::uint32_t address; // relative virtual address
    std::uint32_t size;    // bytes of it in the file
    std::uint32_t offset;  // where they are in the file
};

// The sections of the module, and where its resource directory is.
struct Module {
    Bytes bytes;
    std::size_t sectionTable = 0;
    std::uint32_t sections = 0;
    std::uint32_t resources = 0; // relative virtual address of the directory

    std::optional<Section> SectionAt(std::uint32_t index) const {
        const std::size_t at = sectionTable + std::size_t(index) * 40;
        const auto virtualSize = bytes.U32(at + 8), address = bytes.U32(at + 12), size = bytes.U32(at + 16),
                   offset = bytes.U32(at + 20);
        if (!virtualSize || !address || !size || !offset)
            return std::nullopt;
        // What lies beyond the section's size in memory is not its data.
        return Section{*address, *size < *virtualSize ? *size : *virtualSize, *offset};
    }

    // The `size` bytes at relative virtual address `rva`, where they lie in
    // one section's data within the file.
    std::optional<std::string_view> At(std::uint32_t rva, std::uint32_t size) const {
        for (std::uint32_t i = 0; i < sections; ++i) {
            const auto section = SectionAt(i);
            if (!section)
                return std::nullopt;
            if (rva < section->address || rva - section->address >= section->size)
                continue;
            const std::uint32_t into = rva - section->address;
            if (size > section->size - into)
                return std::nullopt;
            const std::size_t at = std::size_t(section->offset) + into;
            if (!bytes.Has(at, size))
                return std::nullopt;
            return bytes.Slice(at, size);
        }
        return std::nullopt;
    }
};

std::optional<Module> ReadHeaders(std::string_view file) {
    Module module{Bytes(file)};
    const Bytes& bytes = module.bytes;
    if (!bytes.Has(0, 2) || file.substr(0, 2) != "MZ")
        return std::nullopt;
    const auto header = bytes.U32(0x3C);
    if (!header || !bytes.Has(*header, 24) || file.substr(*header, 4) != std::string_view("PE\0\0", 4))
        return std::nullopt;
    const auto sections = bytes.U16(*header + 6), optionalSize = bytes.U16(*header + 20);
    const std::size_t optional = std::size_t(*header) + 24;
    const auto magic = bytes.U16(optional);
    // The system's loader takes at most 96 sections.
    if (!sections || !optionalSize || !magic || *sections > 96)
        return std::nullopt;
    // PE32 or PE32+: the data directories, of which the third is the resources'.
    std::size_t directories = 0;
    if (*magic == 0x10B)
        directories = 92;
    else if (*magic == 0x20B)
        directories = 108;
    else
        return std::nullopt;
    const auto count = bytes.U32(optional + directories);
    if (!count || *count < 3 || directories + 4 + 3 * 8 > *optionalSize)
        return std::nullopt;
    const auto resources = bytes.U32(optional + directories + 4 + 2 * 8);
    if (!resources || *resources == 0)
        return std::nullopt;
    module.sectionTable = optional + *optionalSize;
    module.sections = *sections;
    if (!bytes.Has(module.sectionTable, std::size_t(module.sections) * 40))
        return std::nullopt;
    module.resources = *resources;
    return module;
}

bool SameName(std::string_view directory, std::string_view name) {
    // A counted UTF-16 string; ASCII letters compared without case.
    const Bytes bytes(directory);
    const auto length = bytes.U16(0);
    if (!length || *length != name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = bytes.U16(2 + 2 * i);
        if (!c)
            return false;
        const auto upper = [](std::uint32_t u) { return u >= 'a' && u <= 'z' ? u - 32 : u; };
        if (upper(*c) != upper(std::uint8_t(name[i])))
            return false;
    }
    return true;
}

// An entry of the directory at `directory` (relative to the resource root):
// the one of that id, or of that name, or the first. Its offset word.
std::optional<std::uint32_t> Entry(const Module& module, std::uint32_t directory, std::optional<std::uint16_t> id,
                                   std::string_view name) {
    const auto head = module.At(module.resources + directory, 16);
    if (!head)
        return std::nullopt;
    const Bytes header(*head);
    const std::uint32_t named = *header.U16(12), total = named + *header.U16(14);
    for (std::uint32_t i = 0; i < total; ++i) {
        const auto entry = module.At(module.resources + directory + 16 + 8 * i, 8);
        if (!entry)
            return std::nullopt;
        const Bytes bytes(*entry);
        const std::uint32_t key = *bytes.U32(0), offset = *bytes.U32(4);
        const bool byName = (key & 0x80000000U) != 0;
        bool match = false;
        if (id)
            match = !byName && key == *id;
        else if (!name.empty()) {
            // The name's characters, as many as a name of that length has.
            const auto text = module.At(module.resources + (key & 0x7FFFFFFFU), std::uint32_t(2 + 2 * name.size()));
            match = byName && text && SameName(*text, name);
        } else
            match = true;
        if (match)
            return offset;
    }
    return std::nullopt;
}

constexpr std::uint32_t kSubdirectory = 0x80000000U;

} // namespace

std::optional<std::string_view> FindModuleResource(std::string_view file, std::string_view name, std::uint16_t type) {
    const auto module = ReadHeaders(file);
    if (!module || name.empty() || name.size() > 0xFFFF)
        return std::nullopt;
    // Type, name and language: two directories below the root, then the data.
    const auto types = Entry(*module, 0, type, {});
    if (!types || !(*types & kSubdirectory))
        return std::nullopt;
    const auto names = Entry(*module, *types & ~kSubdirectory, std::nullopt, name);
    if (!names || !(*names & kSubdirectory))
        return std::nullopt;
    const auto language = Entry(*module, *names & ~kSubdirectory, std::nullopt, {});
    if (!language || (*language & kSubdirectory))
        return std::nullopt;
    const auto data = module->At(module->resources + *language, 16);
    if (!data)
        return std::nullopt;
    const Bytes entry(*data);
    // The data's address is relative to the image, not to the directory.
    return module->At(*entry.U32(0), *entry.U32(4));
}

} // namespace lumivar
