// Decodes the coded body through a DecodeTable: the same bytes and the same
// errors as the tree walk, several codes per table lookup.
#pragma once

#include "coded/BitInputFile.h"
#include "coded/CodedHeader.h"
#include "coded/DecodeTable.h"
#include "coded/OutputBuffer.h"
#include "tree/CodeNode.h"

// Builds the tables for `root` and decodes the body with them; writes the
// trailing byte (if the header has one) once the end-of-data code is reached.
// Throws DecodeError exactly where the tree walk would, with exactly the same
// symbols put into `output` before it.
void decodeByTable(BitInputFile& input, const CodeNode* root, const CodedHeader& header,
                   OutputBuffer& output);

// Decodes the body with ready-made tables, up to and including the
// end-of-data code; writes no trailing byte.
void decodeBody(const DecodeTable& table, BitInputFile& input, OutputBuffer& output);
