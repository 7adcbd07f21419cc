/*
 * Loads the built VST3 through Vst3::Module and checks what its factory tells a host: vendor,
 * class list, class IDs and the link from component to controller. Each test opens a Module of its
 * own, so none depends on what another left loaded. The last test compares the same factory data
 * with the bundle's moduleinfo.json, so that the description on disk and the binary cannot drift
 * apart.
 */
#include "Vst3Module.h"
#include "support/HostedVst3.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Steinberg;

namespace
{
// The codes as they close both class IDs: "Davu" then "Orvt".
constexpr char codeBytes[] = "DavuOrvt";

// JUCE before 8.0.9 lists a third class of its own; later versions do not.
constexpr bool frameworkAddsCompatibilityClass = (JUCE_MAJOR_VERSION * 10000 + JUCE_MINOR_VERSION * 100 + JUCE_BUILDNUMBER) < 80009;

// The result points into the caller's vector, so it is valid only while that vector lives
// unchanged. The first match wins, and null means that no class has the category.
const PClassInfoW* findCategory (const std::vector<PClassInfoW>& classes, const char* category)
{
    for (const auto& info : classes)
        if (std::strcmp (info.category, category) == 0)
            return &info;
    return nullptr;
}
} // namespace

TEST (Vst3Factory, ReportsTheVendorWithEmptyWebAndMailAddresses)
{
    Vst3::Module module (HostedVst3::moduleFile());
    // factory() is null when the module failed to load, and the next call dereferences it.
    ASSERT_NE (module.factory(), nullptr);

    PFactoryInfo info;
    ASSERT_EQ (module.factory()->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "DAVU");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_NE (info.flags & PFactoryInfo::kUnicode, 0);
}

TEST (Vst3Factory, ListsTheComponentThenTheControllerWithOneIdentity)
{
    Vst3::Module module (HostedVst3::moduleFile());
    // Without IPluginFactory3, classes() returns an empty list; asserting it here tells that case
    // apart from a factory that lists too few classes.
    ASSERT_TRUE (module.factory3());

    const auto classes = module.classes();
    // Guards the indexing below, which relies on the order of the list.
    ASSERT_GE (classes.size(), 2u);
    EXPECT_STREQ (classes[0].category, "Audio Module Class");
    EXPECT_STREQ (classes[1].category, "Component Controller Class");

    for (size_t i = 0; i < 2; ++i)
    {
        const auto& info = classes[i];
        SCOPED_TRACE (info.category);
        EXPECT_EQ (Vst3::toString (info.name), "The Orvanti");
        EXPECT_EQ (Vst3::toString (info.vendor), "DAVU");
        EXPECT_EQ (Vst3::toString (info.version), ORVANTI_VERSION);
        EXPECT_EQ (Vst3::toString (info.sdkVersion), "VST 3.7.12");
        EXPECT_STREQ (info.subCategories, "Fx|Modulation");
    }

    // The version is folded into one number: 8.0.8 gives 80008, which is below 80009 and allows a
    // third class, while 8.0.9 gives 80009 and demands exactly two.
    if (frameworkAddsCompatibilityClass)
    {
        ASSERT_LE (classes.size(), 3u);
        if (classes.size() == 3)
        {
            EXPECT_STREQ (classes[2].category, "Plugin Compatibility Class");
        }
    }
    else
    {
        EXPECT_EQ (classes.size(), 2u);
    }
}

TEST (Vst3Factory, ClassIdsDifferAndEndInTheManufacturerAndPluginCodes)
{
    Vst3::Module module (HostedVst3::moduleFile());
    const auto classes = module.classes();

    const auto* component = findCategory (classes, kVstAudioEffectClass);
    const auto* controller = findCategory (classes, kVstComponentControllerClass);
    ASSERT_NE (component, nullptr);
    ASSERT_NE (controller, nullptr);

    // A class ID has 16 bytes, so the codes fill its second half. Comparing 8 bytes leaves out the
    // terminating zero of codeBytes.
    for (const auto* info : { component, controller })
        EXPECT_EQ (std::memcmp (info->cid + 8, codeBytes, 8), 0) << Vst3::toHex (info->cid);

    // The second halves are equal by the check above, so the IDs have to differ in their first 8
    // bytes.
    EXPECT_NE (std::memcmp (component->cid, controller->cid, 8), 0)
        << Vst3::toHex (component->cid) << " vs " << Vst3::toHex (controller->cid);
}

TEST (Vst3Factory, ComponentNamesTheControllerClass)
{
    Vst3::Module module (HostedVst3::moduleFile());
    // Declared after the module so that it is destroyed first, while the code its interfaces call
    // is still loaded.
    Vst3::Plugin plugin (module);
    ASSERT_TRUE (plugin.component);

    TUID named {}, listed {};
    ASSERT_EQ (plugin.component->getControllerClassId (named), kResultOk);
    ASSERT_TRUE (module.findClass (kVstComponentControllerClass, listed));
    // Compared as hex text, because EXPECT_EQ on two arrays would compare their addresses.
    EXPECT_EQ (Vst3::toHex (named), Vst3::toHex (listed));
}

TEST (Vst3ModuleInfo, AgreesWithTheFactory)
{
    const auto file = HostedVst3::bundle().getChildFile ("Contents/Resources/moduleinfo.json");
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();

    juce::var info;
    const auto parsed = juce::JSON::parse (file.loadFileAsString(), info);
    ASSERT_TRUE (parsed.wasOk()) << parsed.getErrorMessage();

    EXPECT_EQ (info["Name"].toString(), "The Orvanti");
    EXPECT_EQ (info["Version"].toString(), ORVANTI_VERSION);
    EXPECT_EQ (info["Factory Info"]["Vendor"].toString(), "DAVU");
    EXPECT_EQ (info["Factory Info"]["URL"].toString(), "");
    EXPECT_EQ (info["Factory Info"]["E-Mail"].toString(), "");

    Vst3::Module module (HostedVst3::moduleFile());
    const auto classes = module.classes();
    const auto* listed = info["Classes"].getArray();
    ASSERT_NE (listed, nullptr);
    // With equal counts, finding each factory class below also rules out surplus entries, as long
    // as the IDs are distinct.
    ASSERT_EQ ((size_t) listed->size(), classes.size());

    for (const auto& factoryClass : classes)
    {
        SCOPED_TRACE (factoryClass.category);
        const auto cid = Vst3::toHex (factoryClass.cid);

        const juce::var* entry = nullptr;
        for (const auto& candidate : *listed)
            if (candidate["CID"].toString().equalsIgnoreCase (cid))
                entry = &candidate;
        ASSERT_NE (entry, nullptr) << cid << " is not in moduleinfo.json";

        EXPECT_EQ ((*entry)["Category"].toString(), juce::String (factoryClass.category));
        EXPECT_EQ ((*entry)["Name"].toString(), Vst3::toString (factoryClass.name));
        EXPECT_EQ ((*entry)["Vendor"].toString(), Vst3::toString (factoryClass.vendor));
        EXPECT_EQ ((*entry)["Version"].toString(), Vst3::toString (factoryClass.version));
        EXPECT_EQ ((*entry)["SDKVersion"].toString(), Vst3::toString (factoryClass.sdkVersion));

        // The JSON holds an array where the factory holds one string: "Fx" and "Modulation" are
        // joined to "Fx|Modulation". An entry without the array gives an empty string.
        juce::StringArray subCategories;
        if (const auto* array = (*entry)["Sub Categories"].getArray())
            for (const auto& s : *array)
                subCategories.add (s.toString());
        EXPECT_EQ (subCategories.joinIntoString ("|"), juce::String (factoryClass.subCategories));
    }
}
