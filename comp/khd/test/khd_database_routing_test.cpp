/*
 * Checks how one flat routing is cut into a routing model per partition and put back together. The
 * usual path starts from a design with two routed nets, splits it with split_routing_into_models,
 * and then reads the stored model, the debug dumps or the recorded messages. Loading goes the
 * other way: process_routing_model prepares a stored model for its netlist, and merge_re_networks
 * joins the shares in the flat routing. Routings are compared as dump text, which stays usable
 * after the models are replaced. Two scenarios run in child processes because the switches they
 * set are read once per process.
 */
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "runtimeinfo/runtimeinfo.h"

#include "khd_database.h"
#include "khd_database_routing_sys.h"
#include "khd_root_sys.h"
#include "khd_routing_split_fixture.h"
#include "kvtest.h"
#include "modelstore/modelstore.h"
#include "templatekit/templatekit.h"

namespace fs = std::filesystem;

namespace
{
// With skip set the text has no port terminals, so a caller must use the same setting as the text
// it compares with.
std::string dump(const CDB_RE_ROUTING &r, bool skip = false)
{
    std::ostringstream os;
    r.debug_dump(os, skip);
    return os.str();
}

// The split fixture with one routed net in each partition:
//   top:   drv -> A -> reg
//   child: cdrv -> B -> C -> cg
struct ROUTED_DESIGN : KHD_SPLIT_DESIGN
{
    // The elements are made before the nets that run through them. The two nets give the flat
    // routing 3 + 4 = 7 nodes: two ports and one element for top, two ports and two elements for
    // child.
    ROUTED_DESIGN()
    {
        build_topologies();
        chip->set_atom_netlist(top);
        bind();
        a = re(311, 1, 1);
        b = re(311, 2, 1);
        c = re(311, 3, 1);
        sink(chain(net(drv->oterms()[0]), {a}), reg->iterms()[0]);
        sink(chain(net(cdrv->oterms()[0]), {b, c}), cg->iterms()[0]);
    }
    // Dereferences without a check, so the partition must already have a state.
    KHD_STATE &state(KHD_PARTITION &p) { return *p.get_state(KHD_PARTITION::s_unspecified); }
    KDB_PATH path(KHD_PARTITION &p) { return KDB_PATH(p.get_vlnv()); }
    // The routing model the split stored for the partition.
    CDB_ROUTING_MODEL &model(KHD_PARTITION &p) { return state(p).get_routing(); }
    // The ids are unsigned while slack keys are signed, so the tests cast them to int32_t for
    // slacks and mask off the top bit to match the dump.
    uint32_t a = 0, b = 0, c = 0;
};
} // namespace

TEST(KhdDatabaseRouting, SplitStoresEachShareAndTheLoadMergesThemBack)
{
    ROUTED_DESIGN d;
    d.set_dangling_wires(d.child_partition(), {4, 5});
    // The voltages are set on the chip and are expected back in the top partition's model, not in
    // the child's.
    d.chip->get_power_supply_voltages() = {{{900}}};
    // b and c form a driver pair of elements; a's driver is a port.
    for (uint32_t key : {d.a, d.b, d.c, 7u})
        d.chip->get_preserved_router_slacks().add({static_cast<int32_t>(key), 10});
    const KHD_SNAPSHOT routed(KHD_SNAPSHOT::ROUTED);
    for (KHD_PARTITION *p : {&d.top_partition(), &d.child_partition()})
        KHD_DATABASE_MODEL_UTILS::split_routing_into_models(*p, d.path(*p), routed, d.chip, true);

    // These refer to the models that the round trip below replaces, so later checks fetch the
    // model again through d.model.
    CDB_ROUTING_MODEL &top = d.model(d.top_partition());
    CDB_ROUTING_MODEL &child = d.model(d.child_partition());
    EXPECT_EQ(top.get_path().get_model_name(), "routing");
    EXPECT_EQ(top.get_power_supply_voltages(), (CDB_POWER_SUPPLY_VOLTAGES{{{900}}}));
    EXPECT_TRUE(child.get_power_supply_voltages().empty());
    EXPECT_EQ(child.get_dangling_wires(), (std::vector<int32_t>{4, 5}));
    EXPECT_TRUE(top.get_dangling_wires().empty());
    std::vector<int32_t> keys;
    for (const CDB_RE_PRESSLACK &s : child.get_preserved_slacks())
        keys.push_back(s.key);
    // Key a has a port on either side and 7 is on neither net, so no model keeps them. b drives c,
    // and such a pair keeps the slacks of both ends.
    EXPECT_EQ(keys, (std::vector<int32_t>{static_cast<int32_t>(d.b), static_cast<int32_t>(d.c)}));
    EXPECT_TRUE(top.get_preserved_slacks().empty());
    ASSERT_NE(child.get_re_network(CDB_RE_NETWORK_TYPE_FCD), nullptr);
    const std::string top_share = dump(*top.get_re_routing());
    const std::string child_share = dump(*child.get_re_routing());
    // This routing is attached to the child netlist just to learn the atom numbers it hands out,
    // so the expected text needs no fixed numbers. The traversal has to number the atoms as the
    // stored share does.
    CDB_RE_ROUTING numbering;
    numbering.attach_atom_netlist(d.child, CDB_TRAVERSE::FLATTEN);
    const std::string cdrv = std::to_string(numbering.get_atom_number(d.cdrv));
    const std::string cg = std::to_string(numbering.get_atom_number(d.cg));
    // The four nodes are the driver port, b, c and the sink port, nested one level deeper at a
    // time. The mask drops the top bit of the ids, which the dump does not print.
    EXPECT_EQ(child_share, "CDB_RE_ROUTING nodes=4 ports=2\nport atom=" + cdrv + " type=64 term=0\n  re " +
                               std::to_string(d.b & 0x7fffffffu) + "\n    re " + std::to_string(d.c & 0x7fffffffu) +
                               "\n      port atom=" + cg + " type=0 term=0\n");
    EXPECT_TRUE(kvtest::has_debug_line("KHD", "Saved power_supply_voltages: 1"));
    EXPECT_TRUE(kvtest::has_debug_line("KHD", "Split CDB_RE_ROUTING_MODEL for partition " +
                                                  d.child_partition().get_vlnv().get_name() +
                                                  " contains routing=4 (blc=0, crf=0, fcd=0) tiles=0 voltages=0"));

    // Through the model store's bytes and back, renumbered and merged into an
    // emptied flat routing: splitting again gives back what was stored.
    for (KHD_PARTITION *p : {&d.top_partition(), &d.child_partition()})
    {
        std::string bytes;
        ASSERT_TRUE(d.model(*p).write_bytes(bytes));
        auto *reread = new CDB_ROUTING_MODEL();
        ASSERT_TRUE(reread->read_bytes(bytes));
        // The reread model takes the place of the split's one before processing, so what is
        // renumbered and merged has really come from the bytes.
        d.state(*p).get_kdb_state()->put_model(reread);
        KHD_DATABASE_MODEL_UTILS::process_routing_model(*p, {}, routed);
        EXPECT_EQ(reread->get_re_routing()->get_atom_netlist(), &d.state(*p).get_netlist());
        EXPECT_EQ(reread->get_atom_netlist(), &d.state(*p).get_netlist());
    }
    msg_clear_recorded();
    EXPECT_TRUE(KHD_DATABASE_UTILS::merge_re_networks(*d.f.design, routed, false));
    EXPECT_TRUE(kvtest::has_debug_line("KHD", "Merging partition " + d.top_partition().get_vlnv().get_name()));
    // The 7 is top's 3 nodes plus the child's 4. The flat routing still held its own 7 nodes when
    // the merge began, so the count also depends on those being dropped first.
    EXPECT_TRUE(kvtest::has_debug_line("KHD", "After merge_partition chip_entry routing=7"));
    for (KHD_PARTITION *p : {&d.top_partition(), &d.child_partition()})
        KHD_DATABASE_MODEL_UTILS::split_routing_into_models(*p, d.path(*p), routed, d.chip, true);
    EXPECT_EQ(dump(*d.model(d.top_partition()).get_re_routing()), top_share);
    EXPECT_EQ(dump(*d.model(d.child_partition()).get_re_routing()), child_share);
}

TEST(KhdDatabaseRouting, ProcessingNeedsAModelAndEmptiesOrSortsTheStoredNetworks)
{
    ROUTED_DESIGN d;
    KHD_PARTITION &c = d.child_partition();
    // Up to synthesized there is nothing to process.
    KHD_DATABASE_MODEL_UTILS::process_routing_model(c, {}, KHD_SNAPSHOT::SYNTHESIZED);
    // No split has run, so the child still has no routing model. The call above accepts that at
    // synthesized, while at placed it is an internal error.
    EXPECT_EQ(kvtest::internal_error_of([&] {
                  KHD_DATABASE_MODEL_UTILS::process_routing_model(c, {}, KHD_SNAPSHOT::PLACED);
              }).expression,
              "While loading partition \"" + c.get_short_hpath() + ":\" block " + c.get_vlnv().to_string() +
                  " is missing routing");

    // Values are added out of order so that sorting shows. As added they read 9, 3, 1, 4; sorted
    // by root and then by child, the preorder is 4, 9, 1, 3. A network has four nodes, hence
    // blc=4, crf=4 and fcd=4 in the message.
    const auto networks = [] {
        auto n = std::make_unique<CDB_RE_NETWORK>();
        const int r2 = n->add_root(9);
        n->add_child(r2, 3);
        n->add_child(r2, 1);
        n->add_root(4);
        return n;
    };
    // Backward-compatible model without a routing: the networks stay, sorted.
    auto *model = new CDB_ROUTING_MODEL(networks(), networks(), networks());
    model->get_header().set_bak(true);
    d.state(c).get_kdb_state()->put_model(model);
    msg_clear_recorded();
    KHD_DATABASE_MODEL_UTILS::process_routing_model(c, {}, KHD_SNAPSHOT::PLACED);
    EXPECT_TRUE(kvtest::has_debug_line("KHD", "Sort re_network graphs when restored from RCF"));
    EXPECT_TRUE(kvtest::has_debug_line("KHD", "Processing CDB_RE_ROUTING_MODEL for partition " +
                                                  c.get_vlnv().get_name() +
                                                  " containing routing=0 (blc=4, crf=4, fcd=4) tiles=0 voltages=0"));
    for (int type = 0; type < 3; ++type)
    {
        const CDB_RE_NETWORK &n = *model->get_re_network(type);
        std::vector<int> order;
        for (int r : n.roots())
            for (int k : n.preorder(r))
                order.push_back(n.value(k));
        EXPECT_EQ(order, (std::vector<int>{4, 9, 1, 3}));
    }
    // With a routing, the networks are emptied; the routing is renumbered.
    auto routing = std::make_unique<CDB_RE_ROUTING>();
    // The port is stored under atom number 7. The map {{7, cdrv}} passed below has to turn that
    // into the number the child netlist gives cdrv.
    routing->tree().add_child(routing->tree().add_root(routing->add_term_port(7, 64, 0)),
                              static_cast<int>(d.b));
    model->set_re_routing(std::move(routing));
    CDB_RE_ROUTING numbering;
    numbering.attach_atom_netlist(d.child, CDB_TRAVERSE::FLATTEN);
    const int cdrv = numbering.get_atom_number(d.cdrv);
    KHD_DATABASE_MODEL_UTILS::process_routing_model(c, {{7, cdrv}}, KHD_SNAPSHOT::PLACED);
    EXPECT_EQ(model->get_re_network(CDB_RE_NETWORK_TYPE_CRF)->size(), 0);
    EXPECT_EQ(model->get_re_routing()->get_port_info()[0].atom_id, cdrv);
    // A number leads back to an atom through the attached netlist, so this also shows that
    // processing attached the child's netlist to the new routing.
    EXPECT_EQ(model->get_re_routing()->get_atom_of_number(cdrv), d.cdrv);
}

TEST(KhdDatabaseRouting, ReadOnlyPartitionMustKeepItsRouting)
{
    // The failing check writes its dumps under relative names, so the working directory has to be
    // a temporary one before any split runs.
    kvtest::IN_TEMP_DIR tmp;
    ROUTED_DESIGN d;
    KHD_PARTITION &c = d.child_partition();
    const KHD_SNAPSHOT routed(KHD_SNAPSHOT::ROUTED);
    KHD_DATABASE_MODEL_UTILS::split_routing_into_models(c, d.path(c), routed, d.chip, true);
    CDB_ROUTING_MODEL *stored = &d.model(c);
    // From here on a split at routed compares its result with this model instead of storing a new
    // one.
    stored->set_read_only(true);

    // The same routing with its branches in another order passes; the
    // read-only state keeps its model.
    d.flat().clear();
    d.sink(d.chain(d.net(d.drv->oterms()[0]), {d.a}), d.reg->iterms()[0]);
    const int driver = d.net(d.cdrv->oterms()[0]);
    // The node of b is kept because the failing case below hangs one more element under it.
    const int b_node = d.chain(driver, {d.b});
    d.sink(d.chain(b_node, {d.c}), d.cg->iterms()[0]);
    KHD_DATABASE_MODEL_UTILS::split_routing_into_models(c, d.path(c), routed, d.chip, true);
    // The address is compared, not the content, so storing an equal copy in place of the model
    // would not pass.
    EXPECT_EQ(&d.model(c), stored);
    EXPECT_TRUE(fs::is_empty(tmp.path()));

    // Another element on the way fails, after both dumps.
    d.chain(b_node, {d.re(311, 4, 1)});
    EXPECT_INTERNAL_ERROR(KHD_DATABASE_MODEL_UTILS::split_routing_into_models(c, d.path(c), routed, d.chip, true),
                          "Routing preservation failure!");
    // In the file names, input stands for the stored routing and output for the one just cut.
    // Element b is in both, so finding it in the output shows that the dump has content, not where
    // the two differ.
    const std::string base = "khd_debug." + c.get_vlnv().get_library() + ".error-";
    const std::string tail = "-" + c.get_vlnv().get_name() + ".routed-commit.routing";
    EXPECT_EQ(kvtest::read_file(base + "input" + tail), dump(*stored->get_re_routing()));
    EXPECT_NE(kvtest::read_file(base + "output" + tail).find("re " + std::to_string(d.b & 0x7fffffffu)),
              std::string::npos);
    // Not checked before routing.
    KHD_DATABASE_MODEL_UTILS::split_routing_into_models(c, d.path(c), KHD_SNAPSHOT::PLACED, d.chip, false);
    // The extra element is still in the flat routing, so this call would have failed too if the
    // comparison ran at placed.
    EXPECT_EQ(&d.model(c), stored);
    // A read-only partition holding more than one state is left alone: the
    // flat routing is not even cut for it.
    ASSERT_NE(c.add_state(KHD_PARTITION::BBIC), nullptr);
    c.set_current_state(KHD_PARTITION::DEFAULT);
    // The earlier splits of this test may have left profile records. Once they are cleared, a
    // missing get_routing_for_partition record speaks for the next call alone.
    gen_profile_clear();
    KHD_DATABASE_MODEL_UTILS::split_routing_into_models(c, d.path(c), routed, d.chip, true);
    EXPECT_EQ(&d.model(c), stored);
    for (const GEN_PROFILE_RECORD &record : gen_profile_records())
        EXPECT_NE(record.name, "KHD_ROUTING_SPLITTER::get_routing_for_partition");
}

TEST(KhdDatabaseRouting, PreservedSlacksNeedANegativeNodeAndDriver)
{
    CDB_ROUTING_MODEL model;
    auto routing = std::make_unique<CDB_RE_ROUTING>();
    CDB_RE_ROUTING::TREE &t = routing->tree();
    // port 0 -> -5 -> (pseudo -1) -> -6 -> 8 -> -9
    const int p = t.add_root(routing->add_port(0, 64));
    const int n5 = t.add_child(p, -5);
    const int pseudo = t.add_child(n5, -1);
    const int n6 = t.add_child(pseudo, -6);
    t.add_child(t.add_child(n6, 8), -9);
    model.set_re_routing(std::move(routing));
    CDB_RE_PRESSLACK_CONTAINER flat;
    // The keys go in unsorted and -5 goes in twice, to show that the result comes out ascending
    // and keeps duplicates.
    for (int key : {-9, -6, 8, -5, -1, -5})
        flat.add({key, key * 10});
    msg_clear_recorded();
    KHD_DATABASE_MODEL_UTILS::split_preserved_routing_slacks(model, flat);
    std::vector<int32_t> keys;
    for (const CDB_RE_PRESSLACK &s : model.get_preserved_slacks())
        keys.push_back(s.key);
    // Going up from -6 passes over the pseudo node to -5, so both ends of that pair are kept. Node
    // -9 is driven by the positive 8, 8 itself is not negative, and -1 is the pseudo node, so
    // their slacks are dropped. That leaves two ids but three slack records, the numbers in the
    // message below.
    EXPECT_EQ(keys, (std::vector<int32_t>{-6, -5, -5}));
    EXPECT_TRUE(kvtest::has_debug_line(
        "KHD", "size of gids_in_partition:2\n\tflat_preserved_slacks:6\n\trange_of_slacks_in_partition:3\n\t"
               "partition_preserved_slacks:3"));
}

namespace
{
// In a child process, since the clone-reuse switch is read once per process.
bool merge_with_relocation(bool entry, bool flip, uint32_t &merged_element)
{
    KHD_SCOPED_INI reuse("khd_reuse_kdb_for_clone_partition", "on");
    ROUTED_DESIGN d;
    KHD_PARTITION &c = d.child_partition();
    KHD_DATABASE_MODEL_UTILS::split_routing_into_models(c, d.path(c), KHD_SNAPSHOT::ROUTED, d.chip, true);
    // The relocated places of b (2, 1) and c (3, 1) by (10, 3).
    const uint32_t b_moved = flip ? d.re(311, 8, 4) : d.re(311, 12, 4);
    if (flip)
        d.re(311, 7, 4);
    else
        d.re(311, 13, 4);
    // The relocations are not part of d, so they are emptied before the case under test adds its
    // own, which is registered by the partition's address.
    KHD_DATABASE_MODEL_UTILS::clear_clone_relocations();
    if (entry)
        KHD_DATABASE_MODEL_UTILS::set_clone_relocation(&c, 10, 3, flip);
    // After this, b or its moved place can be found in the flat routing only if the merge put it
    // there.
    d.flat().clear();
    msg_clear_recorded();
    if (!KHD_DATABASE_UTILS::merge_re_networks(*d.f.design, KHD_SNAPSHOT::ROUTED, false))
        return false;
    const std::string line = entry ? std::string("merge_partition with offset: (10, 3) flip ") +
                                         (flip ? "true" : "false")
                                   : "merge_partition with offset: (0, 0) flip false";
    if (!kvtest::has_debug_line("KHD", line))
        return false;
    // merged_element is written on a match and otherwise left alone, so the caller has to pass it
    // in as 0 for the return value to mean anything.
    for (int n = 0; n < d.flat().tree().size(); ++n)
        if (d.flat().get_id(n) == (entry ? b_moved : d.b))
            merged_element = d.flat().get_id(n);
    return merged_element != 0;
}
} // namespace

TEST(KhdDatabaseRoutingDeathTest, CloneRelocationMovesElementsOrKeepsThem)
{
    // The threadsafe style starts the test program anew for the child, so the switch is first read
    // there after merge_with_relocation has turned it on.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (auto [entry, flip] : {std::pair{false, false}, std::pair{true, false}, std::pair{true, true}})
    {
        EXPECT_EXIT(
            {
                uint32_t found = 0;
                std::exit(merge_with_relocation(entry, flip, found) ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << entry << flip;
    }
}

TEST(KhdDatabaseRouting, FullDebugMergeWritesTheRoutingDumps)
{
    kvtest::IN_TEMP_DIR tmp;
    ROUTED_DESIGN d;
    KHD_PARTITION &c = d.child_partition();
    KHD_DATABASE_MODEL_UTILS::split_routing_into_models(c, d.path(c), KHD_SNAPSHOT::ROUTED, d.chip, true);
    // Past synthesized the dumps leave out the port terminals.
    const std::string child_share = dump(*d.model(c).get_re_routing(), true);
    // Taken before the merge, which empties the flat routing; it still covers both nets.
    const std::string initial = dump(d.flat(), true);
    ASSERT_TRUE(KHD_DATABASE_UTILS::merge_re_networks(*d.f.design, KHD_SNAPSHOT::ROUTED, true));
    const std::string svc = KHD_ROOT::get().get_kdb_service()->get_name();
    const auto gz = [](const std::string &name) {
        KTL_ZIFSTREAM in(name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(gz("khd_debug." + svc + ".__flat__.routed.initial-routing.gz"), initial);
    EXPECT_EQ(gz("khd_debug." + svc + "." + c.get_vlnv().get_name() + ".routed.initial-routing.gz"), child_share);
    // Routed: the flat routing was emptied and holds the child's share only.
    EXPECT_EQ(gz("khd_debug." + svc + ".__merged__.routed.merged-routing.gz"), dump(d.flat(), true));
    // The flat routing had 7 nodes before the merge. Top was not split in this test and adds
    // nothing, which leaves the child's 4.
    EXPECT_EQ(d.flat().get_size(), 4);
    EXPECT_TRUE(kvtest::has_debug_line("KHD", "merge_partition started with non-empty chip routing!"));
}

namespace
{
// In a child process, since the minimal debug switch is read once per process.
bool minimal_debug_dumps()
{
    kvtest::IN_TEMP_DIR tmp;
    // The switch has to be on before the design is built, because a value read earlier would stay
    // for the whole process.
    KHD_SCOPED_INI on("khd_debug", "on");
    ROUTED_DESIGN d;
    KHD_PARTITION &c = d.child_partition();
    KHD_DATABASE_MODEL_UTILS::split_routing_into_models(c, d.path(c), KHD_SNAPSHOT::ROUTED, d.chip, true);
    // The empty map renumbers nothing, so the loaded routing must give the same text as the split
    // one. Splitting at routed and loading at placed also yields two different file names.
    KHD_DATABASE_MODEL_UTILS::process_routing_model(c, {}, KHD_SNAPSHOT::PLACED);
    const std::string base = "khd_debug." + c.get_vlnv().get_library() + "." + c.get_vlnv().get_name();
    const std::string share = dump(*d.model(c).get_re_routing());
    const auto gz = [](const std::string &name) {
        KTL_ZIFSTREAM in(name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    return gz(base + ".routed-commit.routing.gz") == share && gz(base + ".placed-load.routing.gz") == share;
}
} // namespace

TEST(KhdDatabaseRoutingDeathTest, MinimalDebugDumpsTheSplitAndTheLoadedRouting)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(minimal_debug_dumps() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}
