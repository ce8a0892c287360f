#include "schema.h"

namespace localservice {

namespace {

// What the figures read of a dive, from its row; later columns added at the end, so that
// each step of the schema makes the view it made then.
QString diveFiguresSourceSql(bool withGroups) {
    const QString groups = withGroups ? QStringLiteral(", json_extract(d.doc, '$.trip_id') AS trip_id,"
                                                       " json_extract(d.doc, '$.category_id') AS category_id")
                                      : QString();
    return QStringLiteral(
                "CREATE VIEW dive_figures_source AS SELECT d.user_id, d.started_at, d.id AS dive_id, d.duration_s,"
        " d.site_id, json_extract(d.doc, '$.max_depth_m') AS max_depth_m,"
        " json_extract(d.doc, '$.mean_depth_m') AS mean_depth_m,"
        " json_extract(d.doc, '$.water_temp_c') AS water_temp_c,"
        " json_extract(d.doc, '$.sac_ml_min') AS sac_ml_min,"
        " (SELECT TOTAL(used) FROM (SELECT"
        " (CASE WHEN json_type(t.value, '$.start_bar') IN ('integer', 'real')"
        " THEN json_extract(t.value, '$.start_bar') ELSE 0 END"
        " - CASE WHEN json_type(t.value, '$.end_bar') IN ('integer', 'real')"
        " THEN json_extract(t.value, '$.end_bar') ELSE 0 END)"
        " * CASE WHEN json_type(t.value, '$.size_l') IN ('integer', 'real')"
        " THEN json_extract(t.value, '$.size_l') ELSE 0 END AS used"
        " FROM json_each(d.tanks) t WHERE t.type = 'object') WHERE used > 0) AS used_l,"
        " (SELECT CASE WHEN COUNT(*) = 0 THEN 3 WHEN MAX(he > 0) THEN 2 WHEN MAX(o2 > 0.22) THEN 1 ELSE 0 END"
        " FROM (SELECT CASE WHEN o2 > 1.0 THEN o2 / 100.0 ELSE o2 END AS o2,"
        " CASE WHEN he > 1.0 THEN he / 100.0 ELSE he END AS he FROM (SELECT"
        " CASE WHEN json_type(t.value, '$.gasmix.o2') IN ('integer', 'real')"
        " THEN json_extract(t.value, '$.gasmix.o2') ELSE 0 END AS o2,"
        " CASE WHEN json_type(t.value, '$.gasmix.he') IN ('integer', 'real')"
        " THEN json_extract(t.value, '$.gasmix.he') ELSE 0 END AS he"
        " FROM json_each(d.tanks) t WHERE t.type = 'object' AND json_type(t.value, '$.gasmix') = 'object'))"
        " WHERE o2 > 0) AS gas%1"
        " FROM (SELECT id, user_id, started_at, duration_s, site_id, doc,"
        " CASE WHEN json_type(doc, '$.cylinders') = 'array' THEN json_extract(doc, '$.cylinders')"
        " ELSE '[]' END AS tanks FROM (SELECT id, user_id, started_at, duration_s, site_id,"
        " CASE WHEN json_valid(doc) THEN doc ELSE '{}' END AS doc FROM dives)) d")
        .arg(groups);
}

// A trigger that gives rows new marks. Its statements never meet a conflict: a statement
// that fires it with OR IGNORE would otherwise make a replacing insert ignore the new mark.
QString rowMarkTrigger(const char *name, const char *event, const QString &body) {
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER %2 BEGIN %3 END")
        .arg(QLatin1String(name), QLatin1String(event), body);
}

// New marks for the dives named by `ids` (one id, or a subquery of ids); only dives that exist.
QString divesMarked(const QString &ids) {
    const QString set = ids.startsWith(QLatin1Char('(')) ? ids : QLatin1Char('(') + ids + QLatin1Char(')');
    return QStringLiteral("UPDATE dive_row_marks SET mark = random() WHERE dive_id IN %1;"
                          " INSERT INTO dive_row_marks SELECT d.id, random() FROM dives d WHERE d.id IN %1"
                          " AND NOT EXISTS (SELECT 1 FROM dive_row_marks m WHERE m.dive_id = d.id);")
        .arg(set);
}

QString accountMarked(const QString &user) {
    return QStringLiteral("UPDATE account_row_marks SET mark = random() WHERE user_id = %1;"
                          " INSERT INTO account_row_marks SELECT %1, random() WHERE NOT EXISTS"
                          " (SELECT 1 FROM account_row_marks WHERE user_id = %1);")
        .arg(user);
}

} // namespace

const QList<QStringList> &schemaSteps() {
    static const QList<QStringList> steps{
        {
            // Accounts and their sign-in state.
            QStringLiteral(
                "CREATE TABLE users ("
                " id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE COLLATE NOCASE,"
                " password_hash BLOB, password_salt BLOB, password_rounds INTEGER NOT NULL DEFAULT 0,"
                " email_verified INTEGER NOT NULL DEFAULT 0, disabled INTEGER NOT NULL DEFAULT 0,"
                " mfa_secret TEXT, mfa_enabled INTEGER NOT NULL DEFAULT 0, mfa_last_step INTEGER NOT NULL "
                "DEFAULT 0,"
                " first_name TEXT, last_name TEXT, display_name TEXT, avatar_media_id TEXT,"
                " profile_public INTEGER NOT NULL DEFAULT 0, locale TEXT NOT NULL DEFAULT 'system',"
                " default_log_level TEXT NOT NULL DEFAULT 'basic', terms_version INTEGER NOT NULL DEFAULT 0,"
                " first_dive_number INTEGER NOT NULL DEFAULT 1, units TEXT NOT NULL DEFAULT 'metric',"
                " temp_scale TEXT NOT NULL DEFAULT 'c', product_analytics INTEGER NOT NULL DEFAULT 0,"
                " created_at INTEGER NOT NULL)"),
            QStringLiteral(
                "CREATE TABLE recovery_codes (user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                " code_hash TEXT NOT NULL, used_at INTEGER, PRIMARY KEY (user_id, code_hash))"),
            QStringLiteral("CREATE TABLE sessions (id TEXT PRIMARY KEY,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " created_at INTEGER NOT NULL, revoked_at INTEGER)"),
            QStringLiteral("CREATE TABLE access_tokens (token_hash TEXT PRIMARY KEY,"
                           " session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,"
                           " expires_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE refresh_tokens (token_hash TEXT PRIMARY KEY,"
                           " session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,"
                           " expires_at INTEGER NOT NULL, used_at INTEGER)"),
            QStringLiteral("CREATE TABLE mail_codes (code_hash TEXT PRIMARY KEY,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " kind TEXT NOT NULL, expires_at INTEGER NOT NULL, used_at INTEGER)"),

            // The logbook.
            QStringLiteral(
                "CREATE TABLE sites (id TEXT PRIMARY KEY,"
                " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, name TEXT NOT NULL,"
                " country_code TEXT, region TEXT, water_type TEXT, altitude_class TEXT,"
                " latitude REAL, longitude REAL, created_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX sites_by_user ON sites(user_id)"),
            QStringLiteral(
                "CREATE TABLE buddies (id TEXT PRIMARY KEY,"
                " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, name TEXT NOT NULL,"
                " fields TEXT NOT NULL, linked_user_id TEXT, avatar_media_id TEXT,"
                " created_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX buddies_by_user ON buddies(user_id)"),
            QStringLiteral("CREATE TABLE buddy_links (id TEXT PRIMARY KEY,"
                           " from_user TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " to_email TEXT NOT NULL COLLATE NOCASE, to_user TEXT, buddy_id TEXT,"
                           " peer_buddy_id TEXT, status TEXT NOT NULL, created_at INTEGER NOT NULL)"),
            QStringLiteral(
                "CREATE TABLE dives (id TEXT PRIMARY KEY,"
                " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                " started_at INTEGER NOT NULL, duration_s INTEGER, site_id TEXT, doc TEXT NOT NULL,"
                " created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX dives_by_user ON dives(user_id, started_at)"),
            QStringLiteral(
                "CREATE TABLE dive_profiles (dive_id TEXT NOT NULL REFERENCES dives(id) ON DELETE CASCADE,"
                " position INTEGER NOT NULL, computer_id TEXT, label TEXT, points TEXT NOT NULL,"
                " events TEXT NOT NULL, sample_count INTEGER NOT NULL, PRIMARY KEY (dive_id, position))"),
            QStringLiteral(
                "CREATE TABLE dive_imports (id TEXT PRIMARY KEY,"
                " dive_id TEXT NOT NULL REFERENCES dives(id) ON DELETE CASCADE, kind TEXT NOT NULL,"
                " dump TEXT NOT NULL, dump_index INTEGER NOT NULL, created_at INTEGER NOT NULL)"),
            QStringLiteral(
                "CREATE TABLE taxa (id TEXT PRIMARY KEY, scientific_name TEXT NOT NULL,"
                " vernacular_en TEXT, vernacular_nl TEXT, kingdom TEXT NOT NULL, worms_aphia_id INTEGER)"),
            QStringLiteral("CREATE TABLE dive_sightings (id TEXT PRIMARY KEY,"
                           " dive_id TEXT NOT NULL REFERENCES dives(id) ON DELETE CASCADE,"
                           " taxon_id TEXT NOT NULL REFERENCES taxa(id), created_at INTEGER NOT NULL)"),
            QStringLiteral(
                "CREATE TABLE dive_hearts (dive_id TEXT NOT NULL REFERENCES dives(id) ON DELETE CASCADE,"
                " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, created_at INTEGER NOT NULL,"
                " PRIMARY KEY (dive_id, user_id))"),

            // Media: the bytes live in files named by id beside the database.
            QStringLiteral("CREATE TABLE media (id TEXT PRIMARY KEY,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " content_type TEXT NOT NULL, byte_size INTEGER NOT NULL DEFAULT 0, title TEXT,"
                           " state TEXT NOT NULL, idempotency_key TEXT, upload_token_hash TEXT,"
                           " width_px INTEGER, height_px INTEGER, created_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE UNIQUE INDEX media_by_key ON media(user_id, idempotency_key)"
                           " WHERE idempotency_key IS NOT NULL"),
            QStringLiteral(
                "CREATE TABLE media_links (media_id TEXT NOT NULL REFERENCES media(id) ON DELETE CASCADE,"
                " entity_type TEXT NOT NULL, entity_id TEXT NOT NULL, role TEXT NOT NULL,"
                " sort_order INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL,"
                " PRIMARY KEY (media_id, entity_type, entity_id))"),
            QStringLiteral("CREATE INDEX media_links_by_entity ON media_links(entity_type, entity_id)"),
            QStringLiteral(
                "CREATE TABLE import_jobs (id TEXT PRIMARY KEY,"
                " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, kind TEXT NOT NULL,"
                " status TEXT NOT NULL, stats TEXT NOT NULL, created_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE service_state (key TEXT PRIMARY KEY, value TEXT NOT NULL)"),

            // A few species to log sightings of.
            QStringLiteral("INSERT INTO taxa VALUES"
                           " ('t-chelonia-mydas', 'Chelonia mydas', 'Green sea turtle', 'Soepschildpad', "
                           "'animalia', 137206),"
                           " ('t-octopus-vulgaris', 'Octopus vulgaris', 'Common octopus', 'Gewone octopus', "
                           "'animalia', 140605),"
                           " ('t-sepia-officinalis', 'Sepia officinalis', 'Common cuttlefish', 'Zeekat', "
                           "'animalia', 141444),"
                           " ('t-amphiprion-ocellaris', 'Amphiprion ocellaris', 'Clown anemonefish', 'Valse "
                           "clownvis', 'animalia', 278398),"
                           " ('t-pterois-volitans', 'Pterois volitans', 'Red lionfish', 'Rode koraalduivel', "
                           "'animalia', 159559),"
                           " ('t-manta-birostris', 'Mobula birostris', 'Giant manta ray', 'Reuzenmanta', "
                           "'animalia', 1026118),"
                           " ('t-homarus-gammarus', 'Homarus gammarus', 'European lobster', 'Europese "
                           "kreeft', 'animalia', 107253),"
                           " ('t-zostera-marina', 'Zostera marina', 'Common eelgrass', 'Groot zeegras', "
                           "'plantae', 145795),"
                           " ('t-metridium-senile', 'Metridium senile', 'Plumose anemone', 'Zeeanjelier', "
                           "'animalia', 100982),"
                           " ('t-hippocampus-guttulatus', 'Hippocampus guttulatus', 'Long-snouted seahorse', "
                           "'Langsnuitzeepaardje', 'animalia', 127381)"),
        },
        {
            // Trips and categories share one table, told apart by kind.
            QStringLiteral(
                "CREATE TABLE catalog_groups (id TEXT PRIMARY KEY,"
                " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, kind TEXT NOT NULL,"
                " name TEXT NOT NULL, locked INTEGER NOT NULL DEFAULT 0, printable INTEGER NOT NULL DEFAULT "
                "1,"
                " displayed INTEGER NOT NULL DEFAULT 1, calc_stats INTEGER NOT NULL DEFAULT 1,"
                " started_on TEXT, ended_on TEXT, created_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX catalog_groups_by_user ON catalog_groups(user_id, kind)"),
            QStringLiteral("CREATE TABLE operators (id TEXT PRIMARY KEY,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " name TEXT NOT NULL, fields TEXT NOT NULL, directory_id TEXT,"
                           " created_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX operators_by_user ON operators(user_id)"),
            QStringLiteral(
                "CREATE TABLE directory_operators (id TEXT PRIMARY KEY, name TEXT NOT NULL,"
                " kind TEXT NOT NULL, latitude REAL NOT NULL, longitude REAL NOT NULL, address TEXT,"
                " city TEXT, country_code TEXT, phone TEXT, website TEXT)"),
            QStringLiteral(
                "INSERT INTO directory_operators VALUES"
                " ('dir-zeeland-diving', 'Zeeland Diving Centre', 'dive_centre', 51.6936, 3.8456,"
                " 'Havenweg 4', 'Zierikzee', 'NL', '+31 111 000 001', 'https://zeeland-diving.example'),"
                " ('dir-oosterschelde', 'Oosterschelde Duikschool', 'dive_school', 51.6392, 3.7210,"
                " 'Dijkweg 12', 'Burghsluis', 'NL', '+31 111 000 002', 'https://oosterschelde.example'),"
                " ('dir-red-sea-blue', 'Red Sea Blue Divers', 'dive_centre', 27.2579, 33.8116,"
                " 'Corniche 5', 'Hurghada', 'EG', '+20 65 000 0003', 'https://redseablue.example'),"
                " ('dir-dahab-reef', 'Dahab Reef School', 'dive_school', 28.5004, 34.5165,"
                " 'Lighthouse Road 2', 'Dahab', 'EG', '+20 69 000 0004', 'https://dahabreef.example'),"
                " ('dir-costa-brava', 'Costa Brava Submarinismo', 'dive_centre', 42.0433, 3.2027,"
                " 'Passeig del Mar 9', 'L''Estartit', 'ES', '+34 972 000 005', "
                "'https://costabrava.example')"),
            QStringLiteral("CREATE TABLE equipment (id TEXT PRIMARY KEY,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " doc TEXT NOT NULL, created_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX equipment_by_user ON equipment(user_id)"),
            QStringLiteral("CREATE TABLE equipment_sets (id TEXT PRIMARY KEY,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " name TEXT NOT NULL, is_default INTEGER NOT NULL DEFAULT 0,"
                           " equipment_ids TEXT NOT NULL, created_at INTEGER NOT NULL)"),
            QStringLiteral(
                "CREATE TABLE dive_adopts (id TEXT PRIMARY KEY,"
                " dive_id TEXT NOT NULL REFERENCES dives(id) ON DELETE CASCADE,"
                " from_user TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                " to_user TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, buddy_id TEXT NOT NULL,"
                " allow_media INTEGER NOT NULL, status TEXT NOT NULL, sent_at INTEGER NOT NULL,"
                " adopted_dive_id TEXT)"),
            QStringLiteral(
                "CREATE TABLE dive_validations (id TEXT PRIMARY KEY,"
                " dive_id TEXT NOT NULL REFERENCES dives(id) ON DELETE CASCADE,"
                " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, buddy_id TEXT NOT NULL,"
                " role TEXT NOT NULL, status TEXT NOT NULL, started_on TEXT, facts_hash TEXT NOT NULL,"
                " live_token_hash TEXT, pin_hash TEXT, live_expires_at INTEGER, pin_failures INTEGER NOT NULL"
                " DEFAULT 0, email_token_hash TEXT, email_expires_at INTEGER, email_masked TEXT,"
                " validator_user_id TEXT, agency TEXT, member_id TEXT, remark TEXT, answered_at INTEGER,"
                " created_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX dive_validations_by_dive ON dive_validations(dive_id)"),
        },
        {
            // A small made-up gazetteer for the place look-ups: enough for an editor to find a
            // place by name, and a position its country.
            QStringLiteral("CREATE TABLE places (name TEXT NOT NULL, region TEXT NOT NULL,"
                           " country_code TEXT NOT NULL, country TEXT NOT NULL, latitude REAL NOT NULL,"
                           " longitude REAL NOT NULL, water TEXT NOT NULL, aliases TEXT NOT NULL)"),
            QStringLiteral(
                "INSERT INTO places VALUES"
                " ('Bonaire', 'Caribbean Netherlands', 'BQ', 'Caribbean Netherlands', 12.1784, -68.2385, "
                "'sea', 'Kralendijk'),"
                " ('Klein Bonaire', 'Caribbean Netherlands', 'BQ', 'Caribbean Netherlands', 12.156, -68.317, "
                "'sea', ''),"
                " ('Willemstad', 'Curaçao', 'CW', 'Curaçao', 12.1091, -68.9316, 'sea', 'Curacao'),"
                " ('Oranjestad', 'Aruba', 'AW', 'Aruba', 12.524, -70.027, 'sea', 'Aruba'),"
                " ('Dahab', 'South Sinai', 'EG', 'Egypt', 28.5009, 34.5136, 'sea', ''),"
                " ('Sharm el-Sheikh', 'South Sinai', 'EG', 'Egypt', 27.9158, 34.33, 'sea', 'Sharm'),"
                " ('Hurghada', 'Red Sea', 'EG', 'Egypt', 27.2579, 33.8116, 'sea', ''),"
                " ('Marsa Alam', 'Red Sea', 'EG', 'Egypt', 25.0676, 34.879, 'sea', ''),"
                " ('Zeeland', 'Zeeland', 'NL', 'Netherlands', 51.494, 3.8497, 'sea', 'Middelburg'),"
                " ('Zierikzee', 'Zeeland', 'NL', 'Netherlands', 51.65, 3.917, 'sea', 'Oosterschelde'),"
                " ('Den Osse', 'Zeeland', 'NL', 'Netherlands', 51.729, 3.884, 'sea', "
                "'Brouwershaven|Grevelingen'),"
                " ('Vinkeveen', 'Utrecht', 'NL', 'Netherlands', 52.214, 4.927, 'fresh', 'Vinkeveense "
                "Plassen'),"
                " ('Vodelée', 'Namur', 'BE', 'Belgium', 50.173, 4.741, 'fresh', 'Vodelee'),"
                " ('Hemmoor', 'Lower Saxony', 'DE', 'Germany', 53.693, 9.147, 'fresh', 'Kreidesee'),"
                " ('Riva del Garda', 'Trentino', 'IT', 'Italy', 45.885, 10.841, 'fresh', 'Lago di "
                "Garda|Garda'),"
                " ('L''Estartit', 'Catalonia', 'ES', 'Spain', 42.053, 3.2, 'sea', 'Estartit|Medes'),"
                " ('Los Cristianos', 'Canary Islands', 'ES', 'Spain', 28.05, -16.717, 'sea', 'Tenerife'),"
                " ('Gozo', 'Gozo', 'MT', 'Malta', 36.0443, 14.2512, 'sea', ''),"
                " ('Valletta', 'Malta', 'MT', 'Malta', 35.8989, 14.5146, 'sea', 'Malta'),"
                " ('Larnaca', 'Larnaca', 'CY', 'Cyprus', 34.9229, 33.6233, 'sea', 'Zenobia'),"
                " ('Vis', 'Split-Dalmatia', 'HR', 'Croatia', 43.061, 16.183, 'sea', ''),"
                " ('Chania', 'Crete', 'GR', 'Greece', 35.5138, 24.018, 'sea', 'Crete'),"
                " ('Marseille', 'Provence-Alpes-Côte d''Azur', 'FR', 'France', 43.2965, 5.3698, 'sea', ''),"
                " ('Sesimbra', 'Setúbal', 'PT', 'Portugal', 38.444, -9.101, 'sea', ''),"
                " ('Tulamben', 'Bali', 'ID', 'Indonesia', -8.276, 115.594, 'sea', 'Bali'),"
                " ('Raja Ampat', 'Southwest Papua', 'ID', 'Indonesia', -0.5, 130.5, 'sea', ''),"
                " ('Labuan Bajo', 'East Nusa Tenggara', 'ID', 'Indonesia', -8.4964, 119.8877, 'sea', "
                "'Komodo'),"
                " ('Malé', 'Kaafu', 'MV', 'Maldives', 4.1755, 73.5093, 'sea', 'Male|Maldives'),"
                " ('Koh Tao', 'Surat Thani', 'TH', 'Thailand', 10.0956, 99.8404, 'sea', ''),"
                " ('Moalboal', 'Cebu', 'PH', 'Philippines', 9.95, 123.4, 'sea', ''),"
                " ('Cairns', 'Queensland', 'AU', 'Australia', -16.9186, 145.7781, 'sea', 'Great Barrier "
                "Reef'),"
                " ('Cozumel', 'Quintana Roo', 'MX', 'Mexico', 20.423, -86.9223, 'sea', ''),"
                " ('Playa del Carmen', 'Quintana Roo', 'MX', 'Mexico', 20.6296, -87.0739, 'sea', 'Cenotes'),"
                " ('Roatán', 'Bay Islands', 'HN', 'Honduras', 16.33, -86.53, 'sea', 'Roatan'),"
                " ('Key Largo', 'Florida', 'US', 'United States', 25.0865, -80.4473, 'sea', ''),"
                " ('Koror', 'Koror', 'PW', 'Palau', 7.3419, 134.4792, 'sea', 'Palau'),"
                " ('Sodwana Bay', 'KwaZulu-Natal', 'ZA', 'South Africa', -27.54, 32.68, 'sea', 'Sodwana'),"
                " ('Tofo', 'Inhambane', 'MZ', 'Mozambique', -23.85, 35.54, 'sea', ''),"
                " ('Gulen', 'Vestland', 'NO', 'Norway', 60.98, 5.1, 'sea', ''),"
                " ('Scapa Flow', 'Orkney', 'GB', 'United Kingdom', 58.9, -3.05, 'sea', 'Orkney'),"
                " ('Silfra', 'Þingvellir', 'IS', 'Iceland', 64.255, -21.116, 'fresh', 'Thingvellir'),"
                " ('Puerto Ayora', 'Galápagos', 'EC', 'Ecuador', -0.74, -90.31, 'sea', 'Galapagos')"),
        },
        {
            // The service history of equipment items, trips shared with linked buddies or
            // through a journal link, the diver's professional memberships, and shared dives
            // and sites.
            QStringLiteral("CREATE TABLE equipment_service_log (id TEXT PRIMARY KEY,"
                           " equipment_id TEXT NOT NULL REFERENCES equipment(id) ON DELETE CASCADE,"
                           " serviced_on TEXT NOT NULL, what TEXT, by_whom TEXT, price REAL, currency TEXT,"
                           " notes TEXT, created_at INTEGER NOT NULL)"),
            QStringLiteral(
                "CREATE INDEX equipment_service_log_by_item ON equipment_service_log(equipment_id)"),
            QStringLiteral("CREATE TABLE trip_viewers ("
                           " trip_id TEXT NOT NULL REFERENCES catalog_groups(id) ON DELETE CASCADE,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " created_at INTEGER NOT NULL, PRIMARY KEY (trip_id, user_id))"),
            QStringLiteral("CREATE INDEX trip_viewers_by_user ON trip_viewers(user_id)"),
            QStringLiteral("CREATE TABLE trip_journal_links ("
                           " trip_id TEXT PRIMARY KEY REFERENCES catalog_groups(id) ON DELETE CASCADE,"
                           " id TEXT NOT NULL, url TEXT NOT NULL,"
                           " created_at INTEGER NOT NULL, shared_at INTEGER)"),
            QStringLiteral(
                "CREATE TABLE professional_credentials (id TEXT PRIMARY KEY,"
                " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                " position INTEGER NOT NULL, role TEXT NOT NULL, agency TEXT NOT NULL,"
                " member_id TEXT NOT NULL, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE shares ("
                           " owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " grantee_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " kind TEXT NOT NULL, target_id TEXT NOT NULL, created_at INTEGER NOT NULL,"
                           " PRIMARY KEY (owner_id, grantee_id, kind, target_id))"),
        },
        {
            // In the list's own order and holding the id, so a page is read from the index
            // alone, without sorting the account's dives or visiting their rows.
            QStringLiteral("CREATE INDEX dives_by_user_listed ON dives(user_id, started_at DESC, id)"),
            QStringLiteral("DROP INDEX dives_by_user"),
        },
        {
            // Join codes that link two accounts, kept by hash; a registration may carry one,
            // which is taken up once the new account is confirmed.
            QStringLiteral("CREATE TABLE join_codes (id TEXT PRIMARY KEY, token_hash TEXT NOT NULL UNIQUE,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " intent TEXT NOT NULL, dive_id TEXT, buddy_id TEXT, role TEXT,"
                           " expires_at INTEGER NOT NULL, revoked_at INTEGER, created_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX join_codes_by_user ON join_codes(user_id, created_at)"),
            QStringLiteral("CREATE TABLE pending_joins (user_id TEXT PRIMARY KEY REFERENCES users(id)"
                           " ON DELETE CASCADE, token TEXT NOT NULL)"),
        },
        {
            // Wrong second-factor codes are counted per account and per mailed link; a new
            // address waits for its code before it replaces the confirmed one.
            QStringLiteral("ALTER TABLE users ADD COLUMN mfa_failures INTEGER NOT NULL DEFAULT 0"),
            QStringLiteral("ALTER TABLE users ADD COLUMN mfa_failed_at INTEGER"),
            QStringLiteral("ALTER TABLE users ADD COLUMN pending_email TEXT"),
            QStringLiteral("ALTER TABLE mail_codes ADD COLUMN failures INTEGER NOT NULL DEFAULT 0"),
            QStringLiteral("ALTER TABLE mail_codes ADD COLUMN email TEXT"),
            QStringLiteral("CREATE INDEX access_tokens_by_expiry ON access_tokens(expires_at)"),
        },
        {
            // Each account's number of dives, kept by the database itself whichever statement
            // adds or removes one, so numbering a new dive needs no count of the older ones.
            QStringLiteral("ALTER TABLE users ADD COLUMN dive_count INTEGER NOT NULL DEFAULT 0"),
            QStringLiteral("UPDATE users SET dive_count = (SELECT COUNT(*) FROM dives WHERE dives.user_id = users.id)"),
            QStringLiteral("CREATE TRIGGER dives_counted_in AFTER INSERT ON dives BEGIN"
                           " UPDATE users SET dive_count = dive_count + 1 WHERE id = NEW.user_id; END"),
            QStringLiteral("CREATE TRIGGER dives_counted_out AFTER DELETE ON dives BEGIN"
                           " UPDATE users SET dive_count = dive_count - 1 WHERE id = OLD.user_id; END"),
            QStringLiteral("CREATE TRIGGER dives_counted_moved AFTER UPDATE OF user_id ON dives"
                           " WHEN NEW.user_id <> OLD.user_id BEGIN"
                           " UPDATE users SET dive_count = dive_count - 1 WHERE id = OLD.user_id;"
                           " UPDATE users SET dive_count = dive_count + 1 WHERE id = NEW.user_id; END"),
        },
        {
            // A join code is taken up by one account; a pair of buddy cards the diver said are two
            // people is not proposed for merging again.
            QStringLiteral("ALTER TABLE join_codes ADD COLUMN used_at INTEGER"),
            QStringLiteral("ALTER TABLE join_codes ADD COLUMN used_by TEXT"),
            QStringLiteral("CREATE TABLE buddy_merge_dismissals (user_id TEXT NOT NULL REFERENCES users(id)"
                           " ON DELETE CASCADE, first_id TEXT NOT NULL, second_id TEXT NOT NULL,"
                           " PRIMARY KEY (user_id, first_id, second_id))"),
        },
        {
            // The milestones count the dives in the order they were logged.
            QStringLiteral("CREATE INDEX dives_by_user_logged ON dives(user_id, created_at)"),
        },
        {
            // The personal dossier and its time-limited shares; a share's page is found by
            // the hash of the token its mail carries.
            QStringLiteral("CREATE TABLE personal_details (user_id TEXT PRIMARY KEY REFERENCES users(id)"
                           " ON DELETE CASCADE, doc TEXT NOT NULL)"),
            QStringLiteral("CREATE TABLE medical_details (user_id TEXT PRIMARY KEY REFERENCES users(id)"
                           " ON DELETE CASCADE, doc TEXT NOT NULL)"),
            QStringLiteral("CREATE TABLE certifications (id TEXT PRIMARY KEY,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " agency TEXT NOT NULL, level TEXT, number TEXT, is_primary INTEGER NOT NULL DEFAULT 0,"
                           " created_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX certifications_by_user ON certifications(user_id)"),
            QStringLiteral("CREATE TABLE emergency_contacts (id TEXT PRIMARY KEY,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " name TEXT NOT NULL, phone TEXT, email TEXT, created_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE insurances (id TEXT PRIMARY KEY,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " company TEXT, number TEXT, phone TEXT, created_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE personal_disclosures (id TEXT PRIMARY KEY,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " kind TEXT NOT NULL, audience TEXT NOT NULL, grantee_email TEXT NOT NULL,"
                           " certification_ids TEXT NOT NULL, token_hash TEXT NOT NULL UNIQUE,"
                           " expires_at INTEGER NOT NULL, revoked_at INTEGER, created_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX personal_disclosures_by_user ON personal_disclosures(user_id)"),
        },
        {
            // Notices raised by other accounts' actions, and the messages of buddy chats; a
            // chat's poll reads one link's messages in order, so they are indexed by both.
            QStringLiteral("CREATE TABLE notifications (id TEXT PRIMARY KEY,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " kind TEXT NOT NULL, title TEXT NOT NULL, body TEXT NOT NULL, payload TEXT NOT NULL,"
                           " created_at INTEGER NOT NULL, read_at INTEGER)"),
            QStringLiteral("CREATE INDEX notifications_by_user ON notifications(user_id, created_at)"),
            QStringLiteral("CREATE TABLE chat_messages (id TEXT PRIMARY KEY,"
                           " link_id TEXT NOT NULL REFERENCES buddy_links(id) ON DELETE CASCADE,"
                           " sender_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " body TEXT NOT NULL, group_id TEXT, created_at INTEGER NOT NULL, read_at INTEGER)"),
            QStringLiteral("CREATE INDEX chat_messages_by_link ON chat_messages(link_id, created_at)"),
        },
        {
            // The site page: the catalogue's sites, where an own site was copied from, the
            // corrections proposed for sites, and the wish list of sites.
            QStringLiteral("CREATE TABLE catalog_sites (id TEXT PRIMARY KEY, name TEXT NOT NULL, country_code TEXT,"
                           " region TEXT, latitude REAL, longitude REAL, doc TEXT NOT NULL)"),
            QStringLiteral("ALTER TABLE sites ADD COLUMN copied_from TEXT"),
            QStringLiteral("CREATE TABLE site_corrections (id TEXT PRIMARY KEY,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, site_id TEXT NOT NULL,"
                           " doc TEXT NOT NULL, status TEXT NOT NULL, created_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX site_corrections_by_user ON site_corrections(user_id, site_id)"),
            QStringLiteral("CREATE TABLE horizon_sites (id TEXT PRIMARY KEY,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, site_id TEXT NOT NULL,"
                           " created_at INTEGER NOT NULL)"),
            QStringLiteral(
                "INSERT INTO catalog_sites VALUES"
                " ('cat-zeelandbrug', 'Zeelandbrug', 'NL', 'Zeeland', 51.6237, 3.9027, '{\"external_source\":"
                "\"marlofeen\",\"current_typical\":3,\"catalog\":{\"source\":\"marlofeen\",\"notes\":"
                "\"Under the longest bridge of the Netherlands the Oosterschelde runs fast: dive at slack water."
                " Pillars covered in plumose anemones, lobsters and cuttlefish in spring.\",\"typical_depth_class\":3,"
                "\"typical_visibility\":2,\"typical_current\":4,\"experience\":3,\"biology\":4}}'),"
                " ('cat-blue-hole-dahab', 'Blue Hole, Dahab', 'EG', 'South Sinai', 28.5722, 34.5369,"
                " '{\"external_source\":\"opendivemap\",\"catalog\":{\"source\":\"opendivemap\","
                "\"environment\":\"ocean\",\"entry\":\"shore\",\"topologies\":[\"reef\",\"wall\"],"
                "\"max_depth_m\":100,\"sea_name\":\"Red Sea\",\"attribution\":\"OpenDiveMap contributors\"},"
                "\"about\":{\"title\":\"Blue Hole (Red Sea)\",\"extract\":\"A submarine sinkhole on the coast"
                " of the Gulf of Aqaba, north of Dahab.\",\"url\":\"https://en.wikipedia.org/wiki/Blue_Hole_(Red_Sea)\"}}'),"
                " ('cat-salt-pier', 'Salt Pier', 'BQ', 'Bonaire', 12.0860, -68.2820, '{\"external_source\":"
                "\"marlofeen\",\"catalog\":{\"source\":\"marlofeen\",\"typical_depth_class\":2,"
                "\"typical_visibility\":4,\"typical_current\":1}}')"),
        },
        {
            // The print preferences document of an account, as the print wizard wrote it last.
            QStringLiteral("CREATE TABLE print_prefs (user_id TEXT PRIMARY KEY REFERENCES users(id)"
                           " ON DELETE CASCADE, doc TEXT NOT NULL, updated_at INTEGER NOT NULL)"),
        },
        {
            // The globe: the account's layer and horizon choices, and the catalogue of
            // well-known dive sites that its catalogue layer shows, best known first.
            QStringLiteral("CREATE TABLE globe_prefs (user_id TEXT PRIMARY KEY REFERENCES users(id)"
                           " ON DELETE CASCADE, layers TEXT, horizon INTEGER)"),
            QStringLiteral("CREATE TABLE globe_catalog_sites (id TEXT PRIMARY KEY, name TEXT NOT NULL,"
                           " country_code TEXT, region TEXT, latitude REAL NOT NULL, longitude REAL NOT NULL,"
                           " source TEXT NOT NULL, rank INTEGER NOT NULL)"),
            QStringLiteral("INSERT INTO globe_catalog_sites (id, name, country_code, region, latitude, longitude,"
                           " source, rank) VALUES "
                           "('cat-001', 'Blue Hole, Belize', 'BZ', 'Belize District', 17.3157, -87.5346, 'catalog', 1),"
                           "('cat-002', 'Great Blue Hole Wall', 'BZ', 'Lighthouse Reef', 17.312, -87.529, 'catalog', 2),"
                           "('cat-003', 'Barracuda Point, Sipadan', 'MY', 'Sabah', 4.115, 118.629, 'catalog', 3),"
                           "('cat-004', 'Richelieu Rock', 'TH', 'Phang Nga', 9.362, 98.02, 'catalog', 4),"
                           "('cat-005', 'Shark and Yolanda Reef', 'EG', 'South Sinai', 27.733, 34.258, 'catalog', 5),"
                           "('cat-006', 'Elphinstone Reef', 'EG', 'Red Sea', 25.31, 34.86, 'catalog', 6),"
                           "('cat-007', 'Brothers Islands', 'EG', 'Red Sea', 26.31, 34.85, 'catalog', 7),"
                           "('cat-008', 'SS Yongala', 'AU', 'Queensland', -19.304, 147.622, 'catalog', 8),"
                           "('cat-009', 'Cod Hole, Great Barrier Reef', 'AU', 'Queensland', -14.676, 145.634, 'catalog', 9),"
                           "('cat-010', 'Navy Pier, Exmouth', 'AU', 'Western Australia', -21.815, 114.188, 'catalog', 10),"
                           "('cat-011', 'Manta Ray Night Dive, Kona', 'US', 'Hawaii', 19.587, -156.023, 'catalog', 11),"
                           "('cat-012', 'Molokini Crater', 'US', 'Hawaii', 20.632, -156.496, 'catalog', 12),"
                           "('cat-013', 'Darwin''s Arch', 'EC', 'Galápagos', 1.678, -92.003, 'catalog', 13),"
                           "('cat-014', 'Gordon Rocks', 'EC', 'Galápagos', -0.49, -90.22, 'catalog', 14),"
                           "('cat-015', 'Cocos Island, Bajo Alcyone', 'CR', 'Puntarenas', 5.515, -87.049, 'catalog', 15),"
                           "('cat-016', 'Silfra Fissure', 'IS', 'Þingvellir', 64.256, -21.117, 'catalog', 16),"
                           "('cat-017', 'Scapa Flow wrecks', 'GB', 'Orkney', 58.896, -3.197, 'catalog', 17),"
                           "('cat-018', 'Chac Mool Cenote', 'MX', 'Quintana Roo', 20.495, -87.258, 'catalog', 18),"
                           "('cat-019', 'Palancar Reef, Cozumel', 'MX', 'Quintana Roo', 20.32, -87.029, 'catalog', 19),"
                           "('cat-020', 'SS President Coolidge', 'VU', 'Espiritu Santo', -15.525, 167.218, 'catalog', 20),"
                           "('cat-021', 'Blue Corner, Palau', 'PW', 'Koror', 7.136, 134.221, 'catalog', 21),"
                           "('cat-022', 'Chandelier Cave, Palau', 'PW', 'Koror', 7.335, 134.467, 'catalog', 22),"
                           "('cat-023', 'Cape Kri, Raja Ampat', 'ID', 'West Papua', -0.556, 130.693, 'catalog', 23),"
                           "('cat-024', 'Manta Sandy, Raja Ampat', 'ID', 'West Papua', -0.582, 130.666, 'catalog', 24),"
                           "('cat-025', 'Lembeh Strait', 'ID', 'North Sulawesi', 1.45, 125.23, 'catalog', 25),"
                           "('cat-026', 'Tubbataha Reefs', 'PH', 'Palawan', 8.952, 119.86, 'catalog', 26),"
                           "('cat-027', 'Apo Reef', 'PH', 'Occidental Mindoro', 12.668, 120.41, 'catalog', 27),"
                           "('cat-028', 'Maaya Thila', 'MV', 'Ari Atoll', 4.083, 72.867, 'catalog', 28),"
                           "('cat-029', 'Fish Head, Maldives', 'MV', 'Ari Atoll', 3.95, 72.917, 'catalog', 29),"
                           "('cat-030', 'Aliwal Shoal', 'ZA', 'KwaZulu-Natal', -30.258, 30.833, 'catalog', 30),"
                           "('cat-031', 'Tofo Reef', 'MZ', 'Inhambane', -23.85, 35.55, 'catalog', 31),"
                           "('cat-032', 'Zenobia wreck', 'CY', 'Larnaca', 34.9, 33.65, 'catalog', 32),"
                           "('cat-033', 'Cirkewwa, Malta', 'MT', 'Malta', 35.988, 14.329, 'catalog', 33),"
                           "('cat-034', 'Medes Islands', 'ES', 'Catalonia', 42.048, 3.222, 'catalog', 34),"
                           "('cat-035', 'Lavezzi Islands', 'FR', 'Corsica', 41.338, 9.255, 'catalog', 35),"
                           "('cat-036', 'Portofino Christ of the Abyss', 'IT', 'Liguria', 44.312, 9.175, 'catalog', 36),"
                           "('cat-037', 'Bonaire Hilma Hooker', 'BQ', 'Bonaire', 12.114, -68.283, 'catalog', 37),"
                           "('cat-038', 'Stingray City', 'KY', 'Grand Cayman', 19.377, -81.301, 'catalog', 38),"
                           "('cat-039', 'Bloody Bay Wall', 'KY', 'Little Cayman', 19.7, -80.08, 'catalog', 39),"
                           "('cat-040', 'Jardines de la Reina', 'CU', 'Camagüey', 20.83, -78.9, 'catalog', 40),"
                           "('cat-041', 'Poor Knights Islands', 'NZ', 'Northland', -35.47, 174.737, 'catalog', 41),"
                           "('cat-042', 'Fernando de Noronha', 'BR', 'Pernambuco', -3.85, -32.42, 'catalog', 42),"
                           "('cat-043', 'Socorro, Roca Partida', 'MX', 'Colima', 19.0, -112.07, 'catalog', 43),"
                           "('cat-044', 'Kadavu, Great Astrolabe Reef', 'FJ', 'Kadavu', -18.7, 178.55, 'catalog', 44),"
                           "('cat-045', 'Rainbow Reef, Fiji', 'FJ', 'Northern', -16.79, -179.9, 'catalog', 45),"
                           "('cat-046', 'Grüner See', 'AT', 'Styria', 47.543, 15.044, 'catalog', 46),"
                           "('cat-047', 'Oosterschelde, Zeelandbrug', 'NL', 'Zeeland', 51.622, 3.91, 'catalog', 47),"
                           "('cat-048', 'Dos Ojos', 'MX', 'Quintana Roo', 20.327, -87.391, 'catalog', 48)"),
            // Every site the catalogue layer shows opens its page.
            QStringLiteral("INSERT OR IGNORE INTO catalog_sites (id, name, country_code, region, latitude, longitude,"
                           " doc) SELECT id, name, country_code, region, latitude, longitude, '{}'"
                           " FROM globe_catalog_sites"),
        },
        {
            // The gazetteer of the globe's search, and the news sources divers propose.
            QStringLiteral("CREATE TABLE globe_places (id TEXT PRIMARY KEY, name TEXT NOT NULL, kind TEXT NOT NULL,"
                           " country_code TEXT, latitude REAL NOT NULL, longitude REAL NOT NULL, west REAL NOT NULL,"
                           " south REAL NOT NULL, east REAL NOT NULL, north REAL NOT NULL, popular INTEGER NOT NULL,"
                           " rank INTEGER NOT NULL)"),
            QStringLiteral(
                "INSERT INTO globe_places VALUES"
                " ('pl-nl', 'Nederland', 'country', 'NL', 52.2, 5.3, 3.3, 50.7, 7.3, 53.6, 0, 1),"
                " ('pl-zeeland', 'Zeeland', 'region', 'NL', 51.5, 3.8, 3.3, 51.2, 4.3, 51.8, 1, 2),"
                " ('pl-zierikzee', 'Zierikzee', 'city', 'NL', 51.65, 3.92, 3.8, 51.6, 4.0, 51.7, 0, 3),"
                " ('pl-amsterdam', 'Amsterdam', 'city', 'NL', 52.3676, 4.9041, 4.7, 52.27, 5.07, 52.43, 0, 4),"
                " ('pl-eg', 'Egypte', 'country', 'EG', 26.8, 30.8, 24.7, 22.0, 36.9, 31.7, 0, 5),"
                " ('pl-redsea', 'Rode Zee', 'region', 'EG', 27.0, 34.0, 32.0, 20.0, 38.0, 30.0, 1, 6),"
                " ('pl-hurghada', 'Hurghada', 'city', 'EG', 27.2579, 33.8116, 33.6, 27.0, 34.0, 27.5, 0, 7),"
                " ('pl-dahab', 'Dahab', 'city', 'EG', 28.5, 34.51, 34.4, 28.4, 34.6, 28.6, 0, 8),"
                " ('pl-es', 'Spanje', 'country', 'ES', 40.2, -3.7, -9.4, 36.0, 3.4, 43.8, 0, 9),"
                " ('pl-costabrava', 'Costa Brava', 'region', 'ES', 41.95, 3.15, 2.7, 41.6, 3.35, 42.45, 1, 10),"
                " ('pl-estartit', 'L''Estartit', 'city', 'ES', 42.05, 3.2, 3.15, 42.0, 3.25, 42.1, 0, 11),"
                " ('pl-rajaampat', 'Raja Ampat', 'region', 'ID', -0.5, 130.5, 129.5, -1.5, 131.5, 0.5, 1, 12),"
                " ('pl-mv', 'Malediven', 'country', 'MV', 3.2, 73.2, 72.5, -0.7, 73.8, 7.1, 1, 13),"
                " ('pl-mt', 'Malta', 'country', 'MT', 35.9, 14.4, 14.15, 35.78, 14.6, 36.1, 0, 14),"
                " ('pl-cozumel', 'Cozumel', 'city', 'MX', 20.42, -86.92, -87.1, 20.25, -86.7, 20.6, 0, 15),"
                " ('pl-bonaire', 'Bonaire', 'region', 'BQ', 12.15, -68.27, -68.45, 12.0, -68.1, 12.35, 0, 16)"),
            QStringLiteral("CREATE TABLE timeline_suggestions (id TEXT PRIMARY KEY,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, url TEXT NOT NULL,"
                           " name TEXT, country_code TEXT, status TEXT NOT NULL, created_at INTEGER NOT NULL)"),
        },
        {
            // Groups with their members, posts, reactions, comments and events.
            QStringLiteral("CREATE TABLE groups (id TEXT PRIMARY KEY, name TEXT NOT NULL, tagline TEXT NOT NULL,"
                           " region TEXT NOT NULL, about TEXT NOT NULL, visibility TEXT NOT NULL,"
                           " join_mode TEXT NOT NULL, cover_media_id TEXT, frozen INTEGER NOT NULL DEFAULT 0,"
                           " modules TEXT NOT NULL, created_by TEXT, created_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE group_members (group_id TEXT NOT NULL REFERENCES groups(id) ON DELETE CASCADE,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, role TEXT NOT NULL,"
                           " status TEXT NOT NULL, muted INTEGER NOT NULL DEFAULT 0, suspended_until INTEGER,"
                           " created_at INTEGER NOT NULL, PRIMARY KEY (group_id, user_id))"),
            QStringLiteral("CREATE INDEX group_members_by_user ON group_members(user_id)"),
            QStringLiteral("CREATE TABLE group_posts (id TEXT PRIMARY KEY,"
                           " group_id TEXT NOT NULL REFERENCES groups(id) ON DELETE CASCADE, kind TEXT NOT NULL,"
                           " title TEXT NOT NULL, body TEXT NOT NULL, link_url TEXT NOT NULL, cover_media_id TEXT,"
                           " author_id TEXT NOT NULL, locked INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX group_posts_by_group ON group_posts(group_id, kind, created_at)"),
            QStringLiteral("CREATE TABLE group_reactions (post_id TEXT NOT NULL REFERENCES group_posts(id) ON DELETE"
                           " CASCADE, user_id TEXT NOT NULL, kind TEXT NOT NULL, created_at INTEGER NOT NULL,"
                           " PRIMARY KEY (post_id, user_id))"),
            QStringLiteral("CREATE TABLE group_comments (id TEXT PRIMARY KEY,"
                           " post_id TEXT NOT NULL REFERENCES group_posts(id) ON DELETE CASCADE,"
                           " author_id TEXT NOT NULL, body TEXT NOT NULL, created_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE group_events (id TEXT PRIMARY KEY,"
                           " group_id TEXT NOT NULL REFERENCES groups(id) ON DELETE CASCADE, title TEXT NOT NULL,"
                           " body TEXT NOT NULL, starts_at INTEGER NOT NULL, place_text TEXT NOT NULL, latitude REAL,"
                           " longitude REAL, cover_media_id TEXT, created_by TEXT NOT NULL,"
                           " created_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE group_rsvps (event_id TEXT NOT NULL REFERENCES group_events(id) ON DELETE"
                           " CASCADE, user_id TEXT NOT NULL, status TEXT NOT NULL, created_at INTEGER NOT NULL,"
                           " PRIMARY KEY (event_id, user_id))"),
        },
        {
            // The encyclopaedia article and picture of a species, where one is known.
            QStringLiteral("CREATE TABLE taxon_articles (taxon_id TEXT PRIMARY KEY REFERENCES taxa(id),"
                           " title TEXT, extract TEXT, url TEXT, thumbnail_url TEXT)"),
            QStringLiteral("INSERT INTO taxon_articles (taxon_id, title, extract, url) VALUES"
                           " ('t-chelonia-mydas', 'Green sea turtle', 'A large sea turtle of tropical and"
                           " subtropical seas, named for the green fat under its shell. It grazes on seagrass"
                           " and algae.', 'https://en.wikipedia.org/wiki/Green_sea_turtle'),"
                           " ('t-octopus-vulgaris', 'Common octopus', 'A mollusc of shallow coastal waters that"
                           " hides in dens among rocks and changes colour and texture in an instant.',"
                           " 'https://en.wikipedia.org/wiki/Common_octopus')"),
        },
        {
            // A trip's journal: the moments its owner wrote at the surface, and what the
            // owner and the trip's viewers said and felt about its moments.
            QStringLiteral("CREATE TABLE trip_moments (id TEXT PRIMARY KEY,"
                           " trip_id TEXT NOT NULL REFERENCES catalog_groups(id) ON DELETE CASCADE,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " title TEXT NOT NULL DEFAULT '', body TEXT NOT NULL DEFAULT '',"
                           " occurred_at INTEGER NOT NULL, latitude REAL, longitude REAL,"
                           " created_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX trip_moments_by_trip ON trip_moments(trip_id, occurred_at)"),
            QStringLiteral("CREATE TABLE trip_moment_comments (id TEXT PRIMARY KEY,"
                           " trip_id TEXT NOT NULL REFERENCES catalog_groups(id) ON DELETE CASCADE,"
                           " moment_kind TEXT NOT NULL, moment_id TEXT NOT NULL, body TEXT NOT NULL,"
                           " author_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " created_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX trip_moment_comments_by_moment"
                           " ON trip_moment_comments(trip_id, moment_kind, moment_id)"),
            QStringLiteral("CREATE TABLE trip_moment_reactions ("
                           " trip_id TEXT NOT NULL REFERENCES catalog_groups(id) ON DELETE CASCADE,"
                           " moment_kind TEXT NOT NULL, moment_id TEXT NOT NULL,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " kind TEXT NOT NULL, created_at INTEGER NOT NULL,"
                           " PRIMARY KEY (trip_id, moment_kind, moment_id, user_id))"),
        },
        {
            // A group suspension without an end: it holds until an administrator lifts it.
            QStringLiteral("ALTER TABLE group_members ADD COLUMN suspended_open INTEGER NOT NULL DEFAULT 0"),
        },
        {
            // The horizon's planned trips, and which trip a wished-for site belongs to.
            QStringLiteral("CREATE TABLE horizon_trips (id TEXT PRIMARY KEY,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, title TEXT NOT NULL,"
                           " operator_id TEXT, created_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX horizon_trips_by_user ON horizon_trips(user_id, created_at)"),
            QStringLiteral("ALTER TABLE horizon_sites ADD COLUMN trip_id TEXT"),
        },
        {
            // When the addressee acknowledged a share in the app; an acknowledged share
            // leaves the addressee's chats and chat sheets.
            QStringLiteral("ALTER TABLE personal_disclosures ADD COLUMN seen_at INTEGER"),
        },
        {
            // What a photo's own metadata says, read once when it is stored; the facts as
            // one JSON object.
            QStringLiteral("ALTER TABLE media ADD COLUMN exif_taken_at INTEGER"),
            QStringLiteral("ALTER TABLE media ADD COLUMN gps_latitude REAL"),
            QStringLiteral("ALTER TABLE media ADD COLUMN gps_longitude REAL"),
            QStringLiteral("ALTER TABLE media ADD COLUMN exif TEXT"),
        },
        {
            // Public slideshow links: the slides as sent, and the dives they were made of,
            // so that making a link again for the same dives finds the one there.
            QStringLiteral("CREATE TABLE slideshow_links (id TEXT PRIMARY KEY,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, url TEXT NOT NULL UNIQUE,"
                           " title TEXT NOT NULL DEFAULT '', locale TEXT NOT NULL DEFAULT 'en',"
                           " slides TEXT NOT NULL, selection TEXT NOT NULL DEFAULT '[]',"
                           " created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX slideshow_links_by_user ON slideshow_links(user_id, updated_at)"),
        },
        {
            // A dive's public story card link with what it shows, and how often its card
            // was shared.
            QStringLiteral("CREATE TABLE story_card_links (dive_id TEXT PRIMARY KEY REFERENCES dives(id) ON DELETE CASCADE,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, token TEXT NOT NULL UNIQUE,"
                           " show_name INTEGER NOT NULL, show_buddies INTEGER NOT NULL, show_number INTEGER NOT NULL,"
                           " show_profile INTEGER NOT NULL, card_kind TEXT NOT NULL, depth_profile TEXT NOT NULL,"
                           " locale TEXT NOT NULL, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE story_card_shares (dive_id TEXT PRIMARY KEY REFERENCES dives(id) ON DELETE CASCADE,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " shares INTEGER NOT NULL, last_shared_at INTEGER NOT NULL)"),
        },
        {
            // What the diver keeps with a wished-for site and with a planned trip.
            QStringLiteral("ALTER TABLE horizon_sites ADD COLUMN note TEXT"),
            QStringLiteral("ALTER TABLE horizon_sites ADD COLUMN priority INTEGER NOT NULL DEFAULT 0"),
            QStringLiteral("ALTER TABLE horizon_trips ADD COLUMN season_note TEXT"),
            QStringLiteral("ALTER TABLE horizon_trips ADD COLUMN target_year INTEGER"),
            QStringLiteral("ALTER TABLE horizon_trips ADD COLUMN note TEXT"),
        },
        {
            // The group a group's join code lets its holders into.
            QStringLiteral("ALTER TABLE join_codes ADD COLUMN group_id TEXT"),
        },
        {
            // What the statistics read of each dive, kept by the database itself whichever
            // statement writes one, so a period's figures are one scan of plain columns in
            // start order instead of parsing every dive's document. The values are kept as the
            // document holds them (no column type), read as the document would be. A tank
            // counts when it is an object; its gas when its mix gives oxygen above zero (as a
            // fraction, or in percent above 1); gas is 0 air, 1 nitrox, 2 trimix, 3 unknown.
            QStringLiteral("CREATE TABLE dive_figures (user_id TEXT NOT NULL, started_at INTEGER NOT NULL,"
                           " dive_id TEXT NOT NULL, duration_s INTEGER, site_id TEXT, max_depth_m, mean_depth_m,"
                           " water_temp_c, sac_ml_min, used_l REAL NOT NULL, gas INTEGER NOT NULL,"
                           " PRIMARY KEY (user_id, started_at, dive_id)) WITHOUT ROWID"),
            diveFiguresSourceSql(false),
            QStringLiteral("INSERT INTO dive_figures SELECT * FROM dive_figures_source"),
            QStringLiteral("CREATE TRIGGER dive_figures_in AFTER INSERT ON dives BEGIN"
                           " INSERT INTO dive_figures SELECT * FROM dive_figures_source WHERE dive_id = NEW.id; END"),
            // Renumbering rewrites every later dive's document: only a change the figures
            // read works them out again.
            QStringLiteral(
                "CREATE TRIGGER dive_figures_changed AFTER UPDATE ON dives WHEN OLD.id IS NOT NEW.id"
                " OR OLD.user_id IS NOT NEW.user_id OR OLD.started_at IS NOT NEW.started_at"
                " OR OLD.duration_s IS NOT NEW.duration_s OR OLD.site_id IS NOT NEW.site_id"
                " OR NOT json_valid(OLD.doc) OR NOT json_valid(NEW.doc)"
                " OR json_extract(OLD.doc, '$.max_depth_m', '$.mean_depth_m', '$.water_temp_c', '$.sac_ml_min',"
                " '$.cylinders') IS NOT json_extract(NEW.doc, '$.max_depth_m', '$.mean_depth_m',"
                " '$.water_temp_c', '$.sac_ml_min', '$.cylinders') BEGIN"
                " DELETE FROM dive_figures WHERE user_id = OLD.user_id AND started_at = OLD.started_at"
                " AND dive_id = OLD.id;"
                " INSERT INTO dive_figures SELECT * FROM dive_figures_source WHERE dive_id = NEW.id; END"),
            QStringLiteral("CREATE TRIGGER dive_figures_out AFTER DELETE ON dives BEGIN"
                           " DELETE FROM dive_figures WHERE user_id = OLD.user_id AND started_at = OLD.started_at"
                           " AND dive_id = OLD.id; END"),
        },
        {
            // A site's copies are looked up by the site they were copied from.
            QStringLiteral("CREATE INDEX IF NOT EXISTS sites_by_copied_from"
                           " ON sites (json_extract(copied_from, '$.copied_from.site_id'))"),
        },
        {
            // A site offered to the catalogue, and how its editors answered.
            QStringLiteral("CREATE TABLE IF NOT EXISTS site_catalog_suggestions (id TEXT PRIMARY KEY,"
                           " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " site_id TEXT NOT NULL REFERENCES sites(id) ON DELETE CASCADE,"
                           " status TEXT NOT NULL, created_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS site_catalog_suggestions_by_site ON site_catalog_suggestions(site_id)"),
        },
        {
            // The service's own words of a notice (which of them, and what fills them in),
            // beside the words as first written, so that a notice reads in its addressee's
            // language of the moment it is read.
            QStringLiteral("CREATE TABLE IF NOT EXISTS notice_words (notice_id TEXT PRIMARY KEY"
                           " REFERENCES notifications(id) ON DELETE CASCADE, title_words INTEGER, body_words INTEGER,"
                           " name TEXT NOT NULL, count INTEGER NOT NULL)"),
        },
        {
            // Written so that it can run again over its own result.

            // A dive's number is its place in the account's logbook: counted, not stored, so a
            // dive added or removed anywhere rewrites no other dive. The dives per stretch of
            // time (2^28 ms, about three days, and 2^35 ms, about a year) make that count a
            // few index reads at any size.
            QStringLiteral(
                "CREATE TABLE IF NOT EXISTS dive_spans (user_id TEXT NOT NULL, level INTEGER NOT NULL,"
                " span INTEGER NOT NULL, dives INTEGER NOT NULL, PRIMARY KEY (user_id, level, span))"
                " WITHOUT ROWID"),
            QStringLiteral("DELETE FROM dive_spans"),
            QStringLiteral("INSERT INTO dive_spans SELECT user_id, 0, started_at >> 28, COUNT(*) FROM dives"
                           " GROUP BY user_id, started_at >> 28"),
            QStringLiteral("INSERT INTO dive_spans SELECT user_id, 1, started_at >> 35, COUNT(*) FROM dives"
                           " GROUP BY user_id, started_at >> 35"),
            QStringLiteral("DROP TRIGGER IF EXISTS dive_spans_in"),
            QStringLiteral("CREATE TRIGGER dive_spans_in AFTER INSERT ON dives BEGIN"
                           " INSERT INTO dive_spans VALUES (NEW.user_id, 0, NEW.started_at >> 28, 1)"
                           " ON CONFLICT (user_id, level, span) DO UPDATE SET dives = dives + 1;"
                           " INSERT INTO dive_spans VALUES (NEW.user_id, 1, NEW.started_at >> 35, 1)"
                           " ON CONFLICT (user_id, level, span) DO UPDATE SET dives = dives + 1; END"),
            QStringLiteral("DROP TRIGGER IF EXISTS dive_spans_out"),
            QStringLiteral(
                "CREATE TRIGGER dive_spans_out AFTER DELETE ON dives BEGIN"
                " UPDATE dive_spans SET dives = dives - 1 WHERE user_id = OLD.user_id AND level = 0"
                " AND span = OLD.started_at >> 28;"
                " UPDATE dive_spans SET dives = dives - 1 WHERE user_id = OLD.user_id AND level = 1"
                " AND span = OLD.started_at >> 35;"
                " DELETE FROM dive_spans WHERE user_id = OLD.user_id AND dives <= 0 AND ((level = 0"
                " AND span = OLD.started_at >> 28) OR (level = 1 AND span = OLD.started_at >> 35)); END"),
            QStringLiteral("DROP TRIGGER IF EXISTS dive_spans_moved"),
            QStringLiteral(
                "CREATE TRIGGER dive_spans_moved AFTER UPDATE OF started_at, user_id ON dives"
                " WHEN OLD.started_at IS NOT NEW.started_at OR OLD.user_id IS NOT NEW.user_id BEGIN"
                " UPDATE dive_spans SET dives = dives - 1 WHERE user_id = OLD.user_id AND level = 0"
                " AND span = OLD.started_at >> 28;"
                " UPDATE dive_spans SET dives = dives - 1 WHERE user_id = OLD.user_id AND level = 1"
                " AND span = OLD.started_at >> 35;"
                " DELETE FROM dive_spans WHERE user_id = OLD.user_id AND dives <= 0 AND ((level = 0"
                " AND span = OLD.started_at >> 28) OR (level = 1 AND span = OLD.started_at >> 35));"
                " INSERT INTO dive_spans VALUES (NEW.user_id, 0, NEW.started_at >> 28, 1)"
                " ON CONFLICT (user_id, level, span) DO UPDATE SET dives = dives + 1;"
                " INSERT INTO dive_spans VALUES (NEW.user_id, 1, NEW.started_at >> 35, 1)"
                " ON CONFLICT (user_id, level, span) DO UPDATE SET dives = dives + 1; END"),
            QStringLiteral("UPDATE dives SET doc = json_remove(doc, '$.number')"
                           " WHERE json_valid(doc) AND json_type(doc, '$.number') IS NOT NULL"),

            // The figures also know the dive's trip and category, whose switches say whether
            // it counts in the statistics, shows on the globe and prints.
            QStringLiteral("DROP TRIGGER IF EXISTS dive_figures_in"),
            QStringLiteral("DROP TRIGGER IF EXISTS dive_figures_changed"),
            QStringLiteral("DROP TRIGGER IF EXISTS dive_figures_out"),
            QStringLiteral("DROP VIEW IF EXISTS dive_figures_source"),
            QStringLiteral("DROP TABLE IF EXISTS dive_figures"),
            QStringLiteral(
                "CREATE TABLE dive_figures (user_id TEXT NOT NULL, started_at INTEGER NOT NULL,"
                " dive_id TEXT NOT NULL, duration_s INTEGER, site_id TEXT, max_depth_m, mean_depth_m,"
                " water_temp_c, sac_ml_min, used_l REAL NOT NULL, gas INTEGER NOT NULL, trip_id,"
                " category_id, PRIMARY KEY (user_id, started_at, dive_id)) WITHOUT ROWID"),
            diveFiguresSourceSql(true),
            QStringLiteral("INSERT INTO dive_figures SELECT * FROM dive_figures_source"),
            QStringLiteral(
                "CREATE TRIGGER dive_figures_in AFTER INSERT ON dives BEGIN"
                " INSERT INTO dive_figures SELECT * FROM dive_figures_source WHERE dive_id = NEW.id; END"),
            QStringLiteral(
                "CREATE TRIGGER dive_figures_changed AFTER UPDATE ON dives WHEN OLD.id IS NOT NEW.id"
                " OR OLD.user_id IS NOT NEW.user_id OR OLD.started_at IS NOT NEW.started_at"
                " OR OLD.duration_s IS NOT NEW.duration_s OR OLD.site_id IS NOT NEW.site_id"
                " OR NOT json_valid(OLD.doc) OR NOT json_valid(NEW.doc)"
                " OR json_extract(OLD.doc, '$.max_depth_m', '$.mean_depth_m', '$.water_temp_c', "
                "'$.sac_ml_min',"
                " '$.cylinders', '$.trip_id', '$.category_id') IS NOT json_extract(NEW.doc, '$.max_depth_m',"
                " '$.mean_depth_m', '$.water_temp_c', '$.sac_ml_min', '$.cylinders', '$.trip_id', "
                "'$.category_id')"
                " BEGIN"
                " DELETE FROM dive_figures WHERE user_id = OLD.user_id AND started_at = OLD.started_at"
                " AND dive_id = OLD.id;"
                " INSERT INTO dive_figures SELECT * FROM dive_figures_source WHERE dive_id = NEW.id; END"),
            QStringLiteral(
                "CREATE TRIGGER dive_figures_out AFTER DELETE ON dives BEGIN"
                " DELETE FROM dive_figures WHERE user_id = OLD.user_id AND started_at = OLD.started_at"
                " AND dive_id = OLD.id; END"),

            // The dives at a site, for its counts and the milestones of sites and countries.
            QStringLiteral("CREATE INDEX IF NOT EXISTS dives_by_site ON dives(user_id, site_id)"),
            QStringLiteral(
                "CREATE INDEX IF NOT EXISTS dive_figures_by_site ON dive_figures(user_id, site_id)"),

            // Which equipment each dive used, kept by the database itself, so an item's dives
            // since its last service are one range of an index.
            QStringLiteral("CREATE TABLE IF NOT EXISTS dive_equipment (user_id TEXT NOT NULL,"
                           " equipment_id TEXT NOT NULL, started_at INTEGER NOT NULL, dive_id TEXT NOT NULL,"
                           " PRIMARY KEY (user_id, equipment_id, started_at, dive_id)) WITHOUT ROWID"),
            QStringLiteral("DROP VIEW IF EXISTS dive_equipment_source"),
            QStringLiteral(
                "CREATE VIEW dive_equipment_source AS SELECT d.user_id, e.value AS equipment_id,"
                " d.started_at, d.id AS dive_id FROM dives d, json_each(CASE WHEN json_valid(d.doc)"
                " AND json_type(d.doc, '$.equipment_ids') = 'array' THEN json_extract(d.doc,"
                " '$.equipment_ids') ELSE '[]' END) e WHERE e.type = 'text'"),
            QStringLiteral("DELETE FROM dive_equipment"),
            QStringLiteral("INSERT OR IGNORE INTO dive_equipment SELECT * FROM dive_equipment_source"),
            QStringLiteral("DROP TRIGGER IF EXISTS dive_equipment_in"),
            QStringLiteral("CREATE TRIGGER dive_equipment_in AFTER INSERT ON dives BEGIN"
                           " INSERT OR IGNORE INTO dive_equipment SELECT * FROM dive_equipment_source"
                           " WHERE dive_id = NEW.id; END"),
            QStringLiteral("DROP TRIGGER IF EXISTS dive_equipment_changed"),
            QStringLiteral(
                "CREATE TRIGGER dive_equipment_changed AFTER UPDATE ON dives WHEN OLD.id IS NOT NEW.id"
                " OR OLD.user_id IS NOT NEW.user_id OR OLD.started_at IS NOT NEW.started_at"
                " OR NOT json_valid(OLD.doc) OR NOT json_valid(NEW.doc)"
                " OR json_extract(OLD.doc, '$.equipment_ids') IS NOT json_extract(NEW.doc, '$.equipment_ids')"
                " BEGIN"
                " DELETE FROM dive_equipment WHERE user_id = OLD.user_id AND started_at = OLD.started_at"
                " AND dive_id = OLD.id AND equipment_id IN (SELECT value FROM json_each(CASE WHEN"
                " json_valid(OLD.doc) AND json_type(OLD.doc, '$.equipment_ids') = 'array'"
                " THEN json_extract(OLD.doc, '$.equipment_ids') ELSE '[]' END));"
                " INSERT OR IGNORE INTO dive_equipment SELECT * FROM dive_equipment_source"
                " WHERE dive_id = NEW.id; END"),
            QStringLiteral("DROP TRIGGER IF EXISTS dive_equipment_out"),
            QStringLiteral(
                "CREATE TRIGGER dive_equipment_out AFTER DELETE ON dives BEGIN"
                " DELETE FROM dive_equipment WHERE user_id = OLD.user_id AND started_at = OLD.started_at"
                " AND dive_id = OLD.id AND equipment_id IN (SELECT value FROM json_each(CASE WHEN"
                " json_valid(OLD.doc) AND json_type(OLD.doc, '$.equipment_ids') = 'array'"
                " THEN json_extract(OLD.doc, '$.equipment_ids') ELSE '[]' END)); END"),

            // A milestone reached stays reached, with the moment it was first reached.
            QStringLiteral(
                "CREATE TABLE IF NOT EXISTS milestone_unlocks (user_id TEXT NOT NULL REFERENCES users(id)"
                " ON DELETE CASCADE, code TEXT NOT NULL, unlocked_at INTEGER NOT NULL,"
                " PRIMARY KEY (user_id, code)) WITHOUT ROWID"),
        },
        {
            // Marks that change whenever what a dive's list row shows changes: the dive's own
            // (its document, signings, hearts, profile, photos) and the account's (the names of
            // its sites, buddies, trips, categories and operators). A row built once is served
            // again while both marks stand.
            QStringLiteral("CREATE TABLE IF NOT EXISTS dive_row_marks (dive_id TEXT PRIMARY KEY,"
                           " mark INTEGER NOT NULL) WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS account_row_marks (user_id TEXT PRIMARY KEY,"
                           " mark INTEGER NOT NULL) WITHOUT ROWID"),
            QStringLiteral("CREATE TRIGGER IF NOT EXISTS dive_row_marks_dive_out AFTER DELETE ON dives BEGIN"
                           " DELETE FROM dive_row_marks WHERE dive_id = OLD.id; END"),
            rowMarkTrigger("dive_row_marks_dive_in", "INSERT ON dives", divesMarked("NEW.id")),
            rowMarkTrigger("dive_row_marks_dive_changed", "UPDATE ON dives", divesMarked("NEW.id")),
            rowMarkTrigger("dive_row_marks_validation_in", "INSERT ON dive_validations", divesMarked("NEW.dive_id")),
            rowMarkTrigger("dive_row_marks_validation_changed", "UPDATE ON dive_validations",
                           divesMarked("NEW.dive_id")),
            rowMarkTrigger("dive_row_marks_validation_out", "DELETE ON dive_validations", divesMarked("OLD.dive_id")),
            rowMarkTrigger("dive_row_marks_heart_in", "INSERT ON dive_hearts", divesMarked("NEW.dive_id")),
            rowMarkTrigger("dive_row_marks_heart_out", "DELETE ON dive_hearts", divesMarked("OLD.dive_id")),
            rowMarkTrigger("dive_row_marks_profile_in", "INSERT ON dive_profiles", divesMarked("NEW.dive_id")),
            rowMarkTrigger("dive_row_marks_profile_changed", "UPDATE ON dive_profiles", divesMarked("NEW.dive_id")),
            rowMarkTrigger("dive_row_marks_profile_out", "DELETE ON dive_profiles", divesMarked("OLD.dive_id")),
            rowMarkTrigger("dive_row_marks_photo_in", "INSERT ON media_links WHEN NEW.entity_type = 'dive'",
                           divesMarked("NEW.entity_id")),
            rowMarkTrigger("dive_row_marks_photo_changed", "UPDATE ON media_links",
                           divesMarked("NEW.entity_id") + divesMarked("OLD.entity_id")),
            rowMarkTrigger("dive_row_marks_photo_out", "DELETE ON media_links WHEN OLD.entity_type = 'dive'",
                           divesMarked("OLD.entity_id")),
            rowMarkTrigger("dive_row_marks_medium_changed", "UPDATE ON media",
                           divesMarked("(SELECT entity_id FROM media_links WHERE media_id = NEW.id"
                                       " AND entity_type = 'dive')")),
            rowMarkTrigger("account_row_marks_sites_insert", "INSERT ON sites", accountMarked("NEW.user_id")),
            rowMarkTrigger("account_row_marks_sites_update", "UPDATE ON sites",
                           accountMarked("NEW.user_id") + accountMarked("OLD.user_id")),
            rowMarkTrigger("account_row_marks_sites_delete", "DELETE ON sites", accountMarked("OLD.user_id")),
            rowMarkTrigger("account_row_marks_buddies_insert", "INSERT ON buddies", accountMarked("NEW.user_id")),
            rowMarkTrigger("account_row_marks_buddies_update", "UPDATE ON buddies",
                           accountMarked("NEW.user_id") + accountMarked("OLD.user_id")),
            rowMarkTrigger("account_row_marks_buddies_delete", "DELETE ON buddies", accountMarked("OLD.user_id")),
            rowMarkTrigger("account_row_marks_catalog_groups_insert", "INSERT ON catalog_groups",
                           accountMarked("NEW.user_id")),
            rowMarkTrigger("account_row_marks_catalog_groups_update", "UPDATE ON catalog_groups",
                           accountMarked("NEW.user_id") + accountMarked("OLD.user_id")),
            rowMarkTrigger("account_row_marks_catalog_groups_delete", "DELETE ON catalog_groups",
                           accountMarked("OLD.user_id")),
            rowMarkTrigger("account_row_marks_operators_insert", "INSERT ON operators", accountMarked("NEW.user_id")),
            rowMarkTrigger("account_row_marks_operators_update", "UPDATE ON operators",
                           accountMarked("NEW.user_id") + accountMarked("OLD.user_id")),
            rowMarkTrigger("account_row_marks_operators_delete", "DELETE ON operators",
                           accountMarked("OLD.user_id")),
        },
    };
    return steps;
}

} // namespace localservice
