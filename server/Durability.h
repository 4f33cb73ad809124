#pragma once

namespace Server {

// How far a commit has travelled before the write that made it is acknowledged.
enum class Durability {
    // On the disk: the write survives a power cut.
    Full,
    // In the operating system: the write survives a crash of the server, not of the machine;
    // faster writes.
    Normal,
};

}
