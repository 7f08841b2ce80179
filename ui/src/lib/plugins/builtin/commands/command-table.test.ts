// The commands' table is what their code gives: written from the code with QUOREX_WRITE_COMMAND_TABLE=1,
// checked against it otherwise.
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { flattenCommands } from '$lib/app/commands/command-registry';
import { CODE_FIELDS, TABLE_FIELDS, type CommandTableRow, type ProviderTableRow } from './index';
import TABLE from './command-table.json';
import { builtinCommandProviders } from './providers';
import type { BuiltinCommandHost } from './host';
import { fakeHost, fakePane, file } from './test-support';
import type { BuiltinCommand } from './types';
import {
	GENERAL_OPTIONS_PROVIDER_ID,
	SORT_FILTER_PROVIDER_ID,
	VIEW_CONFIGURATION_PROVIDER_ID,
	VIEW_PROVIDER_ID
} from './view-commands';

const BUILT_HERE = new Set([VIEW_PROVIDER_ID, SORT_FILTER_PROVIDER_ID, VIEW_CONFIGURATION_PROVIDER_ID, GENERAL_OPTIONS_PROVIDER_ID]);
const PLATFORMS = ['linux', 'macos', 'windows'] as const;
const code = new Set<string>(CODE_FIELDS);

/** Plain data only: a function in a command's data could not be a table's. */
function data(value: unknown, where: string): unknown {
	if (typeof value === 'function') throw new Error(`${where} is code, not data: the table cannot hold it`);
	if (Array.isArray(value)) return value.map((v, i) => data(v, `${where}[${i}]`));
	if (value && typeof value === 'object')
		return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, data(v, `${where}.${k}`)]));
	return value;
}

/** A command's table fields in order; every other field must be one read from its code. */
function row(command: BuiltinCommand): unknown[] {
	for (const key of Object.keys(command))
		if (!code.has(key) && key !== 'children' && !(TABLE_FIELDS as readonly string[]).includes(key))
			throw new Error(`${command.id}.${key} is neither in the table nor read from the code`);
	return TABLE_FIELDS.map((field) => (command[field] === undefined ? null : data(command[field], `${command.id}.${field}`)));
}

const childIds = (command: BuiltinCommand) => command.children?.map((c) => c.id) ?? null;

function hostFor(platform: BuiltinCommandHost['platform'] extends () => infer P ? P : never, full: boolean): BuiltinCommandHost {
	const host = fakeHost(full ? fakePane([file('a.txt')]) : undefined);
	host.platform = () => platform;
	if (full) {
		host.openConnectToServer = async () => {};
		host.openBulkRename = async () => {};
		host.openCommandBar = () => {};
	}
	return host;
}

/** The table as the code gives it; the first platform's data is the row, the others' differences beside it. */
function tableFromCode(): ProviderTableRow[] {
	const listed = (dev: boolean, connect: boolean) => {
		const host = hostFor('linux', true);
		if (!connect) delete host.openConnectToServer;
		return builtinCommandProviders(host, dev).map((p) => p.id);
	};
	const all = listed(true, true);
	const withoutDev = new Set(listed(false, true));
	const withoutConnect = new Set(listed(true, false));
	const byPlatform = PLATFORMS.map((platform) => builtinCommandProviders(hostFor(platform, true), true));
	return byPlatform[0].map((provider, at): ProviderTableRow => {
		const requires = !withoutDev.has(provider.id) ? 'development' : !withoutConnect.has(provider.id) ? 'connectToServer' : undefined;
		expect(all[at]).toBe(provider.id);
		const base: ProviderTableRow = { id: provider.id, name: provider.name, ...(requires ? { requires } : {}) };
		if (BUILT_HERE.has(provider.id)) return base;
		const rows = PLATFORMS.map((_, i) => flattenCommands(byPlatform[i][at].commands));
		const commands = rows[0].map((first, n): CommandTableRow => {
			const values = row(first);
			const differs = Object.fromEntries(
				PLATFORMS.slice(1)
					.map((platform, i) => {
						const other = row(rows[i + 1][n]);
						const changed = TABLE_FIELDS.filter((_, f) => JSON.stringify(other[f]) !== JSON.stringify(values[f]));
						return [platform, Object.fromEntries(changed.map((field) => [field, other[TABLE_FIELDS.indexOf(field)]]))] as const;
					})
					.filter(([, changed]) => Object.keys(changed).length > 0)
			);
			return [...values, childIds(first), Object.keys(differs).length > 0 ? differs : null] as CommandTableRow;
		});
		const roots = provider.commands.map((c) => c.id);
		// Most providers list only roots; `roots` is written where some commands are only children.
		const allRoots = JSON.stringify(roots) === JSON.stringify(commands.map((c) => c[0]));
		return { ...base, ...(allRoots ? {} : { roots }), commands };
	});
}

describe("the built-in commands' table", () => {
	it('equals what the commands give, on every platform and for any host', () => {
		const table = tableFromCode();
		// A host without the optional hooks gives the same data.
		for (const platform of PLATFORMS) {
			const bare = builtinCommandProviders(hostFor(platform, false), true).filter((p) => !BUILT_HERE.has(p.id));
			const full = builtinCommandProviders(hostFor(platform, true), true).filter((p) => bare.some((b) => b.id === p.id));
			const rows = (list: typeof bare) => list.map((p) => flattenCommands(p.commands).map((c) => [...row(c), childIds(c)]));
			expect(rows(bare)).toEqual(rows(full));
		}
		if (process.env.QUOREX_WRITE_COMMAND_TABLE === '1')
			writeFileSync(path.join(import.meta.dirname, 'command-table.json'), `${JSON.stringify(table, null, '\t')}\n`);
		expect(TABLE, 'command-table.json differs from the commands: rewrite it with QUOREX_WRITE_COMMAND_TABLE=1').toEqual(table);
	});
});
