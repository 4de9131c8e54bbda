/*
 * Gives each test a fresh ZimWorld, a reference to its data module and shortcuts that build
 * invoice and document rows in a chosen month (April 2006 by default).
 */
#pragma once
// GoogleTest fixture over the document-row builders.
#include <gtest/gtest.h>

#include "support/document_rows.h"

namespace zim::test {

class DocumentRows : public ::testing::Test {
protected:
    ZimWorld world;
    Tdtm& dtm = *world.dtm;

    Cursor& newInvoice(const std::string& month = "04/2006", const std::string& tpDec = "1") {
        return test::newInvoice(world, month, tpDec);
    }
    Cursor& newDocument(const std::string& month = "04/2006") { return test::newDocument(world, month); }
};

}  // namespace zim::test
