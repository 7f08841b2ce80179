// The program's own registries and tables as plain data, for the generated reference tables and
// the documentation's honesty test. Loaded in node through Vite's module runner: the built-in
// plug-ins are built with a host that does nothing, and nothing here touches a page.
import { formatShortcut } from '$lib/app/shortcuts/shortcut-display';
import { resolveDefinition, type ShortcutDefinition } from '$lib/app/shortcuts/shortcut-parser';
import { EventManager } from '$lib/app/events';
import { builtinPlugins } from '$lib/plugins/builtin/index';
import { builtinViewPlugins } from '$lib/explorer/views/built-in-views';
import { APPROVED_COMMANDS } from '$lib/plugins/api/approved-commands';
import { createExternalPluginAPI, createPluginAPI } from '$lib/plugins/api/plugin-api';
import { PERMISSION_DESCRIPTIONS, PERMISSION_RISK } from '$lib/plugins/manifest/manifest';
import { SETTINGS_GROUPS } from '$lib/settings/settings-categories';
import type { FileBrowserViewProvider, QuorexPlugin } from '$lib/plugins/types';

export interface CommandFact {
	id: string;
	label: string;
	category: string;
	description: string;
	/** Default shortcuts as the program labels them on Linux. */
	shortcuts: string[];
	parent?: string;
}

export interface PreviewFact {
	id: string;
	name: string;
	pluginId: string;
	priority: number;
	extensions: string[];
	mimeTypes: string[];
	categories: string[];
	matchesByTest: boolean;
	thumbnail: boolean;
	editable: boolean;
	pageTab: boolean;
	embed: boolean;
}

export interface MetadataFact {
	id: string;
	name: string;
	pluginId: string;
	extensions: string[];
	mimeTypes: string[];
	categories: string[];
	matchesByTest: boolean;
	fields: string[];
}

export interface ProgramFacts {
	commands: CommandFact[];
	events: { id: string; description: string }[];
	pluginIds: string[];
	moduleIds: string[];
	providerIds: string[];
	previews: PreviewFact[];
	metadata: MetadataFact[];
	approvedCommands: { command: string; args: [name: string, type: string, required: boolean][]; result: string; permission: string | null; platform: string; typedAlternative: string | null }[];
	permissions: { permission: string; description: string; risk: string }[];
	/** "namespace.member" (or a top-level member) of the plug-in interface object. */
	apiMembers: string[];
	/** Operations a plug-in without permissions is refused, with the permission the refusal names. */
	gatedOperations: { member: string; permission: string }[];
	settingsCategories: string[];
}

// Answers every member with a function that does nothing; `views` lists the built-in file views.
function idleHost(views: readonly FileBrowserViewProvider[]): any {
	const noop = () => undefined;
	return new Proxy(
		{},
		{
			get(_target, property) {
				if (property === 'views') return () => views;
				if (property === 'then') return undefined;
				return noop;
			}
		}
	);
}

const shortcutLabels = (defaults: readonly ShortcutDefinition[] | undefined) =>
	(defaults ?? []).flatMap((definition) => {
		const text = resolveDefinition(definition, 'linux');
		return text ? [formatShortcut(text, 'linux')] : [];
	});

function commandFacts(plugins: QuorexPlugin[]): CommandFact[] {
	const facts: CommandFact[] = [];
	const seen = new Set<string>();
	// A command listed both on its own and under a parent (the view modes) is listed once, where it comes first.
	const visit = (command: any, parent?: string) => {
		if (seen.has(command.id)) return;
		seen.add(command.id);
		facts.push({
			id: command.id,
			label: command.label ?? '',
			category: command.category ?? '',
			description: command.description ?? '',
			shortcuts: shortcutLabels(command.shortcut?.defaults),
			...(parent ? { parent } : {})
		});
		for (const child of command.children ?? []) visit(child, command.id);
	};
	for (const plugin of plugins) {
		for (const provider of plugin.providers ?? []) {
			if (provider.type !== 'command') continue;
			for (const command of (provider as any).commands ?? []) visit(command);
		}
	}
	return facts;
}

const list = (value: unknown) => (Array.isArray(value) ? value.map(String) : []);

function apiMembers(api: object): string[] {
	const members: string[] = [];
	for (const key of Object.keys(api)) {
		const value = (api as Record<string, unknown>)[key];
		if (value && typeof value === 'object') for (const member of Object.keys(value)) members.push(`${key}.${member}`);
		else if (value !== undefined) members.push(key);
	}
	return members;
}

async function gatedOperations(host: any): Promise<{ member: string; permission: string }[]> {
	const api = createExternalPluginAPI('docs.probe', [], host) as unknown as Record<string, any>;
	const found: { member: string; permission: string }[] = [];
	for (const member of apiMembers(api)) {
		const [space, name] = member.includes('.') ? member.split('.') : [undefined, member];
		const owner = space ? api[space] : api;
		const call = async () => owner[name]('/tmp/docs-probe', '/tmp/docs-probe', '/tmp/docs-probe');
		// Refusals come at once; the bound only keeps an operation that waits for a person from holding the build.
		let timer: ReturnType<typeof setTimeout> | undefined;
		const refusal = await Promise.race([
			call().then(
				() => null,
				(error: unknown) => String((error as Error)?.message ?? error)
			),
			new Promise<null>((r) => (timer = setTimeout(() => r(null), 2000)))
		]);
		clearTimeout(timer);
		const permission = refusal && /([a-z-]+\.[a-z]+) is required/.exec(refusal)?.[1];
		if (permission) found.push({ member, permission });
	}
	return found;
}

export async function collectProgramFacts(): Promise<ProgramFacts> {
	const views = builtinViewPlugins().flatMap((plugin) => (plugin.providers ?? []).filter((p): p is FileBrowserViewProvider => p.type === 'view'));
	const host = idleHost(views);
	const plugins = builtinPlugins(host);
	const providers = plugins.flatMap((plugin) => (plugin.providers ?? []).map((provider) => ({ plugin, provider: provider as any })));
	const events = new EventManager({ requestFrame: () => 0, cancelFrame: () => {}, now: () => 0, watchResize: () => () => {} });
	events.init();
	const trusted = createPluginAPI('docs.probe', host) as unknown as object;
	const external = createExternalPluginAPI('docs.probe', [], host) as unknown as object;
	return {
		commands: commandFacts(plugins),
		events: events.getRegisteredEvents().map((e) => ({ id: e.id, description: e.description ?? '' })),
		pluginIds: plugins.map((p) => p.id),
		moduleIds: providers.filter(({ provider }) => provider.type === 'module').map(({ provider }) => provider.id),
		providerIds: providers.map(({ provider }) => provider.id),
		previews: providers
			.filter(({ provider }) => provider.type === 'preview')
			.map(({ plugin, provider }) => ({
				id: provider.id,
				name: provider.name,
				pluginId: plugin.id,
				priority: provider.priority ?? 0,
				extensions: list(provider.extensions),
				mimeTypes: list(provider.mimeTypes),
				categories: list(provider.categories),
				matchesByTest: typeof provider.canHandle === 'function',
				thumbnail: !!provider.thumbnail,
				editable: typeof provider.isEditable === 'function',
				pageTab: provider.destinations?.pageTab === true,
				embed: provider.destinations?.embed === true
			})),
		metadata: providers
			.filter(({ provider }) => provider.type === 'metadata')
			.map(({ plugin, provider }) => ({
				id: provider.id,
				name: provider.name,
				pluginId: plugin.id,
				extensions: list(provider.extensions),
				mimeTypes: list(provider.mimeTypes),
				categories: list(provider.categories),
				matchesByTest: typeof provider.canHandle === 'function',
				fields: (provider.schema?.fields ?? []).map((f: { key: string; label?: string }) => f.label ?? f.key)
			})),
		approvedCommands: [...APPROVED_COMMANDS.values()].map((c) => ({
			command: c.command,
			args: Object.entries(c.args).map(([name, field]): [string, string, boolean] => [name, field.type, field.required === true]),
			result: c.result,
			permission: c.permission ?? null,
			platform: c.platform,
			typedAlternative: c.typedAlternative ?? null
		})),
		permissions: Object.entries(PERMISSION_DESCRIPTIONS).map(([permission, description]) => ({
			permission,
			description,
			risk: PERMISSION_RISK[permission as keyof typeof PERMISSION_RISK]
		})),
		apiMembers: [...new Set([...apiMembers(trusted), ...apiMembers(external)])].sort(),
		gatedOperations: await gatedOperations(host),
		settingsCategories: SETTINGS_GROUPS.flatMap((group) => group.items.map((item) => item.label))
	};
}
