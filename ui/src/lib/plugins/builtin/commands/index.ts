// The built-in commands plug-in. Each command is registered from its row of the commands' table (id,
// label, category, context keys, shortcut, placements), so menus, keys and the command bar know it from
// the start; what it does and when it applies come from the commands' code once that is in, read through
// the same command objects. Until then a run waits for the code and a key is held (see the command manager).
// A page's production build fetches the table as data beside the window's start, and the commands
// register once it is in; elsewhere it comes with this module.
import type { QuorexPlugin } from '../../types';
import { isDevelopmentBuild } from '$lib/app/build-flags';
import { flattenCommands } from '$lib/app/commands/command-registry';
import { commandBodies, loadCommandBodies } from './bodies.svelte';
import TABLE from './command-table.json';
import TABLE_URL from './command-table.json?url';
import type { BuiltinCommandHost } from './host';
import type { BuiltinCommand, BuiltinCommandProvider } from './types';
import {
	GENERAL_OPTIONS_PROVIDER_ID,
	SORT_FILTER_PROVIDER_ID,
	VIEW_CONFIGURATION_PROVIDER_ID,
	VIEW_PROVIDER_ID,
	generalOptionsCommandProvider,
	sortFilterCommandProvider,
	viewCommandProvider,
	viewCommands,
	viewConfigurationCommandProvider
} from './view-commands';

export const BUILTIN_COMMANDS_PLUGIN_ID = 'quorex.builtin-commands';

/** What the table gives of a command; the rest comes from the command's code once it is in. */
export const TABLE_FIELDS = ['id', 'label', 'category', 'icon', 'contextKeys', 'shortcut'] as const;

type TableData = Pick<BuiltinCommand, (typeof TABLE_FIELDS)[number]>;

/** One command: its table fields in `TABLE_FIELDS` order (null where absent), its children's ids, and what differs by platform. */
export type CommandTableRow = [
	id: string,
	label: string,
	category: string | null,
	icon: string | null,
	contextKeys: BuiltinCommand['contextKeys'] | null,
	shortcut: BuiltinCommand['shortcut'] | null,
	children: string[] | null,
	byPlatform: Partial<Record<ReturnType<BuiltinCommandHost['platform']>, Partial<TableData>>> | null
];

/** One provider in registration order; a provider without `commands` is built here, not from the table. */
export interface ProviderTableRow {
	id: string;
	name: string;
	/** Registered only in a development build, or only where shares can be mounted. */
	requires?: 'development' | 'connectToServer';
	/** The top-level commands; absent, every command is one. */
	roots?: string[];
	commands?: CommandTableRow[];
}

// Node (the documentation's facts) reads the table from this module in any build.
let table: ProviderTableRow[] | null = import.meta.env.PROD && !import.meta.env.SSR ? null : (TABLE as unknown as ProviderTableRow[]);
let fetching: Promise<ProviderTableRow[]> | null = null;

/** The commands' table, fetched once in a production build; a failed fetch is tried again at the next call. */
export function loadCommandTable(): Promise<ProviderTableRow[]> {
	if (table) return Promise.resolve(table);
	fetching ??= fetch(TABLE_URL)
		.then((response) => {
			if (!response.ok) throw new Error(`Failed to read the commands' table ${TABLE_URL}: ${response.status} ${response.statusText}`);
			return response.json() as Promise<ProviderTableRow[]>;
		})
		.then(
			(rows) => (table = rows),
			(err: unknown) => {
				fetching = null;
				throw err;
			}
		);
	return fetching;
}

/** The commands' table once it is in, else null. */
export function commandTable(): ProviderTableRow[] | null {
	return table;
}

// Asked for as the window's script starts, beside its first calls to the core.
if (!table) loadCommandTable().catch(() => {});

/** The fields read from a command's code once it is in (undefined until then). */
export const CODE_FIELDS = [
	'description',
	'tooltip',
	'when',
	'disabled',
	'presentation',
	'action',
	'toastData',
	'defaultPlacements',
	'searchAliases',
	'menuGroup',
	'submenuItems',
	'renderSnippet'
] as const;

/** The view providers follow the registered views, so they are built in the first screen's code. */
const BUILT_HERE: Record<string, (host: BuiltinCommandHost) => BuiltinCommandProvider> = {
	[VIEW_PROVIDER_ID]: viewCommandProvider,
	[SORT_FILTER_PROVIDER_ID]: sortFilterCommandProvider,
	[VIEW_CONFIGURATION_PROVIDER_ID]: viewConfigurationCommandProvider,
	[GENERAL_OPTIONS_PROVIDER_ID]: generalOptionsCommandProvider
};

function applies(row: ProviderTableRow, host: BuiltinCommandHost, development: boolean): boolean {
	if (row.requires === 'development') return development;
	if (row.requires === 'connectToServer') return host.openConnectToServer !== undefined;
	return true;
}

/** The command objects of one provider's rows; the code's command of the same id answers for them once loaded. */
function tableCommands(row: ProviderTableRow, host: BuiltinCommandHost, real: (id: string) => BuiltinCommand | undefined): BuiltinCommand[] {
	const rows = new Map((row.commands ?? []).map((c) => [c[0], c]));
	const made = new Map<string, BuiltinCommand>();
	const make = (id: string): BuiltinCommand => {
		const known = made.get(id);
		if (known) return known;
		const values = rows.get(id)!;
		const [children, byPlatform] = values.slice(TABLE_FIELDS.length) as [string[] | null, CommandTableRow[7]];
		const command = {} as BuiltinCommand;
		TABLE_FIELDS.forEach((field, i) => {
			if (values[i] !== null) Object.assign(command, { [field]: values[i] });
		});
		Object.assign(command, byPlatform?.[host.platform()]);
		made.set(id, command);
		if (children) command.children = children.map(make);
		for (const field of CODE_FIELDS) {
			// A caller that runs the action itself waits for the code too.
			const get =
				field === 'action'
					? () => real(id)?.action ?? ((ctx: Parameters<BuiltinCommand['action']>[0]) => loadCommandBodies().then(() => real(id)?.action(ctx)))
					: () => real(id)?.[field];
			Object.defineProperty(command, field, { enumerable: true, get });
		}
		command.codeLoading = () => (commandBodies() ? null : loadCommandBodies());
		return command;
	};
	return (row.roots ?? (row.commands ?? []).map((c) => c[0])).map(make);
}

/** Providers in the catalogue's order, as the table gives them. */
export function builtinCommandProviders(host: BuiltinCommandHost, development = isDevelopmentBuild): BuiltinCommandProvider[] {
	let byId: Map<string, BuiltinCommand> | null = null;
	const real = (id: string) => {
		const bodies = commandBodies();
		if (!bodies) return undefined;
		byId ??= new Map(
			flattenCommands(
				bodies
					.builtinCommandProviders(host, development)
					.filter((p) => !(p.id in BUILT_HERE))
					.flatMap((p) => p.commands)
			).map((c) => [c.id, c])
		);
		return byId.get(id);
	};
	if (!table) throw new Error("The built-in commands' table is not loaded");
	return table.filter((row) => applies(row, host, development)).map((row) =>
		row.commands ? { type: 'command', id: row.id, name: row.name, commands: tableCommands(row, host, real) } : BUILT_HERE[row.id](host)
	);
}

/** Re-reads the view registry into the View Commands provider, so every registered view has its command. */
export function refreshViewCommands(
	commands: { refreshProviderCommands(providerId: string, list: ReturnType<typeof viewCommands>): void },
	host: BuiltinCommandHost
): void {
	commands.refreshProviderCommands(VIEW_PROVIDER_ID, viewCommands(host));
}

export function builtinCommandsPlugin(host: BuiltinCommandHost): QuorexPlugin {
	return {
		id: BUILTIN_COMMANDS_PLUGIN_ID,
		name: 'Builtin Commands',
		version: '1.0.0',
		providers: builtinCommandProviders(host) as unknown as QuorexPlugin['providers']
	};
}

export { commandBodies, loadCommandBodies } from './bodies.svelte';
export type { BuiltinCommandHost } from './host';
