// Memory-content report objects: cells, the segment's count, the text form.
#include <gtest/gtest.h>

#include "netlistcore/netlistcore_ram.h"
#include "poolalloc/mem_segment.h"
#include "reportstore/rdb_memory.h"
#include "reportstore/rdb_report_gen.h"

TEST(RdbMemoryObject, CellsSegmentAndOneLinePerWord)
{
    // Declared outside the inner block because the segment must outlive the object whose bytes it
    // counts; the count is back at 0 once the object has ended.
    MEM_SEGMENT segment("s");
    {
        RDB_MEMORY_OBJECT m("ram", "Title", 18, 3, 5, &segment);
        // Four bytes a cell: 18 words of 3 bits make 216.
        EXPECT_EQ(segment.bytes_held(), 18u * 3u * 4u);
        EXPECT_EQ(m.get_type(), RDB_OBJECT_TYPE_MEMORY);
        EXPECT_EQ(m.get_title(), "Title");
        EXPECT_TRUE(m.set_value_at(0, 0, CDB_CAM_DATA_ONE));
        EXPECT_TRUE(m.set_value_at(17, 2, CDB_CAM_DATA_ONE));
        EXPECT_TRUE(m.set_value_at(16, 1, static_cast<CDB_CAM_DATA_ENUM>(2)));
        // Word 18 and bit 3 lie one past the end: writing there is refused, and reading gives
        // zero.
        EXPECT_FALSE(m.set_value_at(18, 0, CDB_CAM_DATA_ONE));
        EXPECT_FALSE(m.set_value_at(0, 3, CDB_CAM_DATA_ONE));
        EXPECT_EQ(m.get_value_at(17, 2), CDB_CAM_DATA_ONE);
        EXPECT_EQ(m.get_value_at(18, 2), CDB_CAM_DATA_ZERO);
        std::string text;
        m.append_text(text);
        // Addresses are two hex digits, the last being 17 or "11", and the highest bit comes
        // first, so bit 2 of word 17 prints as "100".
        EXPECT_EQ(text.substr(0, 8), "00: 001\n");
        EXPECT_EQ(text.substr(text.size() - 16), "10: 0X0\n11: 100\n");
        EXPECT_NE(RDB_REPORT_GEN(&m, "r").render(false).find("; ram ;\n"), std::string::npos);
    }
    EXPECT_EQ(segment.bytes_held(), 0u);
    EXPECT_EQ(mem_get_default_segment(), mem_get_default_segment());
    EXPECT_EQ(mem_get_default_segment()->get_name(), "default");
}
