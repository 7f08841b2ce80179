// The plug-in category pages: which plug-ins each lists, how a plug-in's settings are reached.
import { SystemIcons } from 'brenmoor-ui';
import type { QuorexPlugin } from '$lib/plugins/types';

export type PluginCategoryId = 'pluginViewModes' | 'pluginPreviews' | 'pluginMetadata' | 'pluginPanels' | 'pluginCommands';

export interface PluginCategoryConfig {
	id: PluginCategoryId;
	providerTypes: readonly string[];
	emptyTitle: string;
	emptyDescription: string;
	fallbackIcon: string;
}

/** In the order a plug-in's settings look for a category. */
export const PLUGIN_CATEGORIES: readonly PluginCategoryConfig[] = [
	{
		id: 'pluginViewModes',
		providerTypes: ['view'],
		emptyTitle: 'No view mode plugins',
		emptyDescription: 'View mode plugins will appear here when installed and active.',
		fallbackIcon: SystemIcons.puzzle
	},
	{
		id: 'pluginPreviews',
		providerTypes: ['preview'],
		emptyTitle: 'No preview plugins',
		emptyDescription: 'Preview and thumbnail plugins appear here when installed and active.',
		fallbackIcon: SystemIcons.eye
	},
	{
		id: 'pluginMetadata',
		providerTypes: ['metadata'],
		emptyTitle: 'No metadata plugins',
		emptyDescription: 'Metadata plugins appear here when installed and active.',
		fallbackIcon: SystemIcons.tag
	},
	{
		id: 'pluginPanels',
		providerTypes: ['module'],
		emptyTitle: 'No panel plugins',
		emptyDescription: 'Panel modules appear here when installed and active.',
		fallbackIcon: SystemIcons.splitVertical
	},
	{
		id: 'pluginCommands',
		providerTypes: ['command'],
		emptyTitle: 'No command plugins',
		emptyDescription: 'Command plugins appear here when installed and active.',
		fallbackIcon: SystemIcons.command
	}
];

export const pluginCategoryConfig = (id: string): PluginCategoryConfig | undefined => PLUGIN_CATEGORIES.find((c) => c.id === id);

const CONTRIBUTION_LABELS: Record<string, string> = {
	preview: 'Preview',
	metadata: 'Metadata',
	view: 'View mode',
	theme: 'Theme',
	module: 'Module',
	command: 'Command'
};

type ListedPlugin = Pick<QuorexPlugin, 'id' | 'name' | 'providers' | 'settings'>;

const providerTypes = (plugin: ListedPlugin) => (plugin.providers ?? []).map((p) => p.type as string);

export function resolvePluginSettingsCategory(plugin: ListedPlugin): PluginCategoryId | null {
	const types = new Set(providerTypes(plugin));
	return PLUGIN_CATEGORIES.find((c) => c.providerTypes.some((t) => types.has(t)))?.id ?? null;
}

export function formatPluginContributions(plugin: ListedPlugin): string {
	const labels = [...new Set(providerTypes(plugin))].map((t) => CONTRIBUTION_LABELS[t] ?? t);
	return labels.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0)).join(', ');
}

export const pluginHasSettings = (plugin: ListedPlugin): boolean => (plugin.settings?.fields.length ?? 0) > 0;

export const pluginBadge = (plugin: Pick<QuorexPlugin, 'id'>): 'Built-in' | 'Community' =>
	plugin.id.startsWith('quorex.') ? 'Built-in' : 'Community';

/** The active plug-ins with a provider of the page's types, by name. */
export function listPluginsFor<P extends ListedPlugin>(config: PluginCategoryConfig, active: readonly P[]): P[] {
	return active
		.filter((p) => providerTypes(p).some((t) => config.providerTypes.includes(t)))
		.sort((a, b) => a.name.localeCompare(b.name));
}

export function pluginRowIcon(config: PluginCategoryConfig, plugin: ListedPlugin): string {
	const provider = (plugin.providers ?? []).find((p) => config.providerTypes.includes(p.type));
	if (provider && (provider.type === 'module' || provider.type === 'view') && provider.icon) return provider.icon;
	if (provider?.type === 'command') return SystemIcons.command;
	return config.fallbackIcon ?? SystemIcons.puzzle;
}

/** One pending "open this plug-in's settings" request; a new one replaces the old. */
export class PluginSettingsNav {
	#pending: { category: string; pluginId: string } | null = null;

	request(category: string, pluginId: string): void {
		this.#pending = { category, pluginId };
	}

	consume(category: string): string | null {
		if (!this.#pending || this.#pending.category !== category) return null;
		const { pluginId } = this.#pending;
		this.#pending = null;
		return pluginId;
	}
}

export const pluginSettingsNav = new PluginSettingsNav();

export interface PluginLookup {
	getPlugin(id: string): ListedPlugin | undefined;
	isActive(id: string): boolean;
}

/** Opens the category page of a registered, active plug-in with it selected; false when none fits. */
export function openPluginSettings(plugins: PluginLookup, pluginId: string, navigate: (category: string) => void, nav = pluginSettingsNav): boolean {
	const plugin = plugins.getPlugin(pluginId);
	if (!plugin || !plugins.isActive(pluginId)) return false;
	const category = resolvePluginSettingsCategory(plugin);
	if (!category) return false;
	nav.request(category, pluginId);
	navigate(category);
	return true;
}
