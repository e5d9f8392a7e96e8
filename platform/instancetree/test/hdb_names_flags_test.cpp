// The names model keeps each name's flag word and the name it was
// synthesized from; its older stored form still reads.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"

namespace
{
constexpr uint32_t k_post_fitting = HDB_INSTANCE_NAME_FLAG::POST_FITTING;
constexpr uint32_t k_synthesized = HDB_INSTANCE_NAME_FLAG::SYNTHESIZED;

// Below the root "top": port, wl (synthesized from the port), and a child
// name space u1 with u1|q synthesized from the port across name spaces.
std::unique_ptr<HDB_MODEL> flagged_model()
{
    auto model = std::make_unique<HDB_MODEL>(HDB_NAMESPACE::create("top", ""));
    HDB_NAMESPACE &top = *model->get_namespace();
    HDB_INSTANCE_NAME *port = top.get_root()->create_child("port");
    HDB_INSTANCE_NAME *wl = top.get_root()->create_child("wl");
    HDB_NAMESPACE *child = top.create_child_namespace(top.get_root(), "u1");
    HDB_INSTANCE_NAME *q = child->get_root()->create_child("q");
    wl->set_flag(k_synthesized | k_post_fitting);
    wl->set_synthesized_from_iname(port);
    q->set_flag(0x4002040);
    q->set_synthesized_from_iname(port);
    child->get_root()->set_flag(k_post_fitting);
    return model;
}

std::unique_ptr<HDB_MODEL> read_back(const HDB_MODEL &model)
{
    std::string bytes;
    EXPECT_TRUE(model.write_bytes(bytes));
    auto back = std::make_unique<HDB_MODEL>();
    EXPECT_TRUE(back->read_bytes(bytes)) << bytes;
    return back;
}

const HDB_INSTANCE_NAME &name(const HDB_MODEL &model, const std::string &path)
{
    const HDB_INSTANCE_NAME *found = model.get_namespace()->find_instance(path);
    EXPECT_NE(found, nullptr) << path;
    return found != nullptr ? *found : *model.get_namespace()->get_root();
}
} // namespace

TEST(HdbNamesFlags, FlagsAndSynthesizedFromLinksSurviveTheStoredForm)
{
    const std::unique_ptr<HDB_MODEL> model = flagged_model();
    const std::unique_ptr<HDB_MODEL> back = read_back(*model);
    struct CASE
    {
        const char *path;
        uint32_t flags;
        const char *from; // null: none
    };
    const CASE cases[] = {
        {"port", 0, nullptr},
        {"wl", k_synthesized | k_post_fitting, "port"},
        {"u1", k_post_fitting, nullptr},
        {"u1|q", 0x4002040, "port"},
    };
    for (const CASE &c : cases)
    {
        const HDB_INSTANCE_NAME &n = name(*back, c.path);
        EXPECT_EQ(n.get_flag().get_word(), c.flags) << c.path;
        const HDB_INSTANCE_NAME *from = n.get_synthesized_from_iname();
        EXPECT_EQ(from != nullptr ? from->get_short_hpath() : std::string("-"), c.from != nullptr ? c.from : "-")
            << c.path;
        if (from != nullptr)
        {
            EXPECT_EQ(from, &name(*back, c.from)) << "the link is to the model's own name";
        }
    }
    std::string why;
    EXPECT_TRUE(hdb_models_equal(*model, *back, &why)) << why;
}

// The equality compares the flags and the links: a model that lost either
// is told apart, naming the name.
TEST(HdbNamesFlags, EqualityTellsAModelThatLostAFlagOrALink)
{
    struct CASE
    {
        const char *what;
        void (*change)(HDB_MODEL &);
        const char *why;
    };
    const CASE cases[] = {
        {"flag", [](HDB_MODEL &m) { m.get_namespace()->find_instance("wl")->clear_flag(k_post_fitting); },
         "inst 2 [wl] parent 0 kind 4 flags 270336 from 1 group -"},
        {"link", [](HDB_MODEL &m) { m.get_namespace()->find_instance("u1|q")->set_synthesized_from_iname(nullptr); },
         "inst 4 [q] parent 3 kind 4 flags 67117120 from 1 group -"},
        {"link elsewhere",
         [](HDB_MODEL &m) {
             HDB_NAMESPACE &ns = *m.get_namespace();
             ns.find_instance("u1|q")->set_synthesized_from_iname(ns.find_instance("wl"));
         },
         "inst 4 [q] parent 3 kind 4 flags 67117120 from 1 group -"},
    };
    for (const CASE &c : cases)
    {
        const std::unique_ptr<HDB_MODEL> model = flagged_model();
        const std::unique_ptr<HDB_MODEL> changed = flagged_model();
        c.change(*changed);
        std::string why;
        EXPECT_FALSE(hdb_models_equal(*model, *changed, &why)) << c.what;
        EXPECT_EQ(why.substr(0, why.find(" / ")), c.why) << c.what;
    }
    // A link to a name outside the model's tree is not kept: the equality
    // shows what the stored form cannot hold.
    const std::unique_ptr<HDB_MODEL> model = flagged_model();
    auto other = HDB_NAMESPACE::create("other", "");
    model->get_namespace()->find_instance("port")->set_synthesized_from_iname(other->get_root()->create_child("x"));
    std::string why;
    EXPECT_FALSE(hdb_models_equal(*model, *read_back(*model), &why));
    EXPECT_EQ(why, "inst 1 [port] parent 0 kind 4 flags 0 from outside x group - / "
                   "inst 1 [port] parent 0 kind 4 flags 0 from - group -");
}

// The form before flags and links (no version record) reads with every flag
// 0 and no link; the records of the newer form are refused in it, and a
// form later than ours is refused.
TEST(HdbNamesFlags, TheOlderFormStillReadsAndTheRecordsAreChecked)
{
    const std::string old_form = "ns 0 -1 -1 0\ninst 0 -1 top\ninst 1 0 port\ninst 2 0 wl\nend\n";
    HDB_MODEL old_model;
    ASSERT_TRUE(old_model.read_bytes(old_form));
    for (const char *path : {"port", "wl"})
    {
        EXPECT_EQ(name(old_model, path).get_flag().get_word(), 0u) << path;
        EXPECT_EQ(name(old_model, path).get_synthesized_from_iname(), nullptr) << path;
    }
    std::string bytes;
    ASSERT_TRUE(old_model.write_bytes(bytes));
    EXPECT_EQ(bytes, old_form) << "without flags or links the older form is written again";
    // With them the version record heads the form.
    ASSERT_TRUE(flagged_model()->write_bytes(bytes));
    EXPECT_EQ(bytes.substr(0, bytes.find('\n') + 1), "version 2\n");

    const std::string head = "ns 0 -1 -1 0\ninst 0 -1 top\ninst 1 0 port\ninst 2 0 wl\n";
    struct CASE
    {
        const char *what;
        std::string bytes;
        bool reads;
    };
    const CASE cases[] = {
        {"current form", "version 2\n" + head + "flag 2 270336\nfrom 2 1\nend\n", true},
        {"flag in the older form", head + "flag 2 270336\nend\n", false},
        {"link in the older form", head + "from 2 1\nend\n", false},
        {"a later form", "version 3\n" + head + "end\n", false},
        {"the version not first", head + "version 2\nend\n", false},
        {"version 1 stated", "version 1\n" + head + "end\n", false},
        {"a zero flag word", "version 2\n" + head + "flag 2 0\nend\n", false},
        {"a flag word too large", "version 2\n" + head + "flag 2 4294967296\nend\n", false},
        {"a flag word twice", "version 2\n" + head + "flag 2 1\nflag 2 2\nend\n", false},
        {"a link to no name", "version 2\n" + head + "from 2 3\nend\n", false},
        {"a link from no name", "version 2\n" + head + "from -1 1\nend\n", false},
        {"a link twice", "version 2\n" + head + "from 2 1\nfrom 2 0\nend\n", false},
    };
    for (const CASE &c : cases)
    {
        HDB_MODEL model;
        EXPECT_EQ(model.read_bytes(c.bytes), c.reads) << c.what;
    }
}
