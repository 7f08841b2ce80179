import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

/** The bundle schema the core compiles in, read from its source. */
function bundleSchema() {
	const source = readFileSync(path.join(repo, 'src/folder_store/structured/bundle_schema.cpp'), 'utf8');
	const match = source.match(/R"sql\(([\s\S]*?)\)sql"/);
	assert.ok(match, 'bundle schema not found in its source');
	// The core builds its schema with CR LF line ends and compares the stored text.
	return match[1].replace(/\r/g, '').replace(/\n/g, '\r\n');
}

export function sqlite(file, sql) {
	return execFileSync('sqlite3', [file], { input: sql, encoding: 'utf8' });
}

// The sqlite3 shell drops the CR of CR LF input, so the schema goes in through Python's module.
function sqliteScript(file, sql) {
	const script = 'import sqlite3, sys\nc = sqlite3.connect(sys.argv[1], isolation_level=None)\nc.executescript(sys.stdin.read())\nc.close()';
	execFileSync('python3', ['-c', script, file], { input: sql, encoding: 'utf8' });
}

/** A portable bundle in `folder`/.quorex with the given presentation.json text. */
export function makeBundle(folder, presentation) {
	const root = path.join(folder, '.quorex');
	mkdirSync(root, { recursive: true });
	const folderId = randomUUID();
	const generation = randomUUID();
	sqliteScript(
		path.join(root, 'metadata.db'),
		`BEGIN;\n${bundleSchema()};\n` +
			`INSERT INTO workspace_state (singleton, folder_id, store_generation, schema_version, commit_revision,` +
			` outbox_retention_floor, created_at_unix_ms, updated_at_unix_ms) VALUES (1, '${folderId}', '${generation}', 1, 0, 0, 1, 1);\n` +
			`INSERT INTO presentation_coordination VALUES (1, NULL, 0, NULL, 1);\n` +
			`PRAGMA application_id = 1364744019; PRAGMA user_version = 1; COMMIT;\n`
	);
	writeFileSync(path.join(root, 'presentation.json'), presentation);
	return { folderId, generation };
}

export function register(profile, folder, { folderId, generation }) {
	sqlite(
		profile,
		`PRAGMA busy_timeout = 5000; BEGIN;\n` +
			`INSERT INTO folders (folder_id, lifecycle, entity_revision, created_at_unix_ms, updated_at_unix_ms) VALUES ('${folderId}', 'active', 1, 1, 1);\n` +
			`INSERT INTO folder_locations (location_id, folder_id, normalized_path, display_path, volume_id, platform_file_id, location_state, availability, first_observed_at_unix_ms, last_observed_at_unix_ms) VALUES ('${randomUUID()}', '${folderId}', '${folder}', '${folder}', NULL, NULL, 'current', 'available', 1, 1);\n` +
			`INSERT INTO folder_bindings (folder_id, authority_kind, bundle_locator, bundle_generation, transition_operation_id) VALUES ('${folderId}', 'structured-portable', '.quorex', '${generation}', NULL);\n` +
			`COMMIT;\n`
	);
}

