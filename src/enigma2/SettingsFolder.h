#pragma once

#include <string>
#include <vector>

#include "Bouquets.h"
#include "E2Text.h"
#include "Lamedb.h"
#include "SatellitesXml.h"

namespace cf::e2 {

// What a path names as an Enigma2 source: a settings folder, its "lamedb" or
// "lamedb5" (the rest then from its folder), or a satellites list (".xml").
enum class SourceKind { None, Folder, Lamedb, SatellitesXml };

// By the path's name ("lamedb", "lamedb5", "*.xml", without regard to case),
// or a folder that exists.
SourceKind SourceKindOf(const std::string& path);

// A bouquet as the folder's index names it, and what became of its file.
struct FolderBouquet {
    Bouquet bouquet;
    bool radio = false;
};

// Everything read from a settings source.
struct Settings {
    bool hasLamedb = false;  // false for a satellites list alone
    Lamedb lamedb;
    std::vector<XmlSatellite> satellites;  // satellites.xml, when there is one
    std::vector<FolderBouquet> bouquets;   // bouquets.tv's, then bouquets.radio's
    int unsafeBouquetNames = 0;            // index entries that are no plain file name
    int missingBouquetFiles = 0;           // index entries whose file is not there
};

// Reads the source path names: a folder reads its "lamedb5", else its
// "lamedb"; a lamedb path reads that file; both then take "bouquets.tv",
// "bouquets.radio", the userbouquets they name and "satellites.xml" from the
// folder when present. An ".xml" path reads that satellites list alone.
// Bouquet names that are not plain file names are never opened, only counted.
// False with error (file and line) when a file that is there cannot be read
// or is malformed, or the folder holds no lamedb; out is then empty.
bool ReadSettings(const std::string& path, Settings& out, ReadError& error);

}  // namespace cf::e2
