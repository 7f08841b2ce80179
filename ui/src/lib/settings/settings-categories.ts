// The settings window's sidebar: its groups, their categories and the page each category shows.
import type { Component } from 'svelte';
import type { Core } from '$lib/app/core.svelte';

export type SettingsSectionId =
	| 'general'
	| 'appearance'
	| 'updates'
	| 'about'
	| 'editor'
	| 'shortcuts'
	| 'toolbar'
	| 'contextMenus'
	| 'visibility'
	| 'openBehavior'
	| 'media'
	| 'metadata'
	| 'pluginCommunity'
	| 'pluginViewModes'
	| 'pluginPreviews'
	| 'pluginMetadata'
	| 'pluginPanels'
	| 'pluginCommands'
	| 'developer';

export interface SettingsCategory {
	id: SettingsSectionId;
	label: string;
	icon: string;
}

export interface SettingsGroup {
	id: string;
	label: string;
	items: SettingsCategory[];
}

const M = (name: string) => `brenmoor-mono:${name}`;

export const SETTINGS_GROUPS: readonly SettingsGroup[] = [
	{
		id: 'general',
		label: 'General',
		items: [
			{ id: 'general', label: 'General', icon: M('settings') },
			{ id: 'appearance', label: 'Appearance', icon: M('palette') },
			{ id: 'updates', label: 'Updates', icon: M('software-update') },
			{ id: 'about', label: 'About', icon: M('circle-info') }
		]
	},
	{ id: 'editor', label: 'Editors', items: [{ id: 'editor', label: 'Markdown Editor', icon: M('markdown') }] },
	{
		id: 'commands',
		label: 'Commands',
		items: [
			{ id: 'shortcuts', label: 'Shortcuts', icon: M('command') },
			{ id: 'toolbar', label: 'Path Bar', icon: M('toolbar') },
			{ id: 'contextMenus', label: 'Context Menus', icon: M('context-menu') }
		]
	},
	{
		id: 'files',
		label: 'Files',
		items: [
			{ id: 'visibility', label: 'Visibility', icon: M('eye') },
			{ id: 'openBehavior', label: 'Open Behavior', icon: M('open-external') },
			{ id: 'media', label: 'Media', icon: M('image') }
		]
	},
	{
		id: 'plugins',
		label: 'Plugins',
		items: [
			{ id: 'pluginCommunity', label: 'Community plugins', icon: M('package') },
			{ id: 'pluginViewModes', label: 'View Modes', icon: M('view-grid') },
			{ id: 'pluginPreviews', label: 'Previews', icon: M('preview') },
			{ id: 'pluginMetadata', label: 'Metadata', icon: M('properties') },
			{ id: 'pluginPanels', label: 'Panels', icon: M('layout') },
			{ id: 'pluginCommands', label: 'Commands', icon: M('terminal') }
		]
	},
	{ id: 'developer', label: 'Developer', items: [{ id: 'developer', label: 'Debug', icon: M('code') }] }
];

/** What every page is given. */
export interface SettingsPageProps {
	core: Core;
	/** The category the page is shown for; one page serves the plug-in categories. */
	category?: string;
	/** The part of the category reference after the first ":", when there was one. */
	target?: string;
	/** Switches the window to another category reference. */
	navigate: (reference: string) => void;
}

export type SettingsPageModule = { default: Component<SettingsPageProps> };
export type SettingsPageLoader = () => Promise<SettingsPageModule>;

/** One lazy import per built page; a category without one shows an empty page. */
export const SETTINGS_PAGES: Partial<Record<SettingsSectionId, SettingsPageLoader>> = {
	general: () => import('./pages/GeneralPage.svelte'),
	appearance: () => import('./pages/AppearancePage.svelte'),
	editor: () => import('./pages/EditorPage.svelte'),
	visibility: () => import('./pages/VisibilityPage.svelte'),
	media: () => import('./pages/MediaPage.svelte'),
	openBehavior: () => import('./pages/OpenBehaviorPage.svelte'),
	developer: () => import('./pages/DeveloperPage.svelte'),
	contextMenus: () => import('./pages/ContextMenusPage.svelte'),
	updates: () => import('./pages/UpdatesPage.svelte'),
	about: () => import('./pages/AboutPage.svelte'),
	shortcuts: () => import('./pages/ShortcutsPage.svelte'),
	toolbar: () => import('./pages/PathBarEditorPage.svelte'),
	pluginCommunity: () => import('./pages/CommunityPluginsPage.svelte'),
	pluginViewModes: () => import('./pages/PluginCategoryPage.svelte'),
	pluginPreviews: () => import('./pages/PluginCategoryPage.svelte'),
	pluginMetadata: () => import('./pages/PluginCategoryPage.svelte'),
	pluginPanels: () => import('./pages/PluginCategoryPage.svelte'),
	pluginCommands: () => import('./pages/PluginCategoryPage.svelte')
};

/** Pages that list what plug-ins contribute, shown only once the plug-ins are registered. */
export const PAGES_AFTER_PLUGINS: ReadonlySet<string> = new Set<SettingsSectionId>(['shortcuts', 'toolbar', 'contextMenus']);

export interface CategoryReference {
	category: string;
	target?: string;
}

/** Splits "toolbar:pathbar" into its category and target; a blank or non-text reference gives null. */
export function parseCategoryReference(reference: unknown): CategoryReference | null {
	if (typeof reference !== 'string') return null;
	const text = reference.trim();
	if (text === '') return null;
	const colon = text.indexOf(':');
	if (colon < 0) return { category: text };
	return { category: text.slice(0, colon), target: text.slice(colon + 1) };
}

export function findCategory(id: string): SettingsCategory | undefined {
	for (const group of SETTINGS_GROUPS) {
		const found = group.items.find((item) => item.id === id);
		if (found) return found;
	}
	return undefined;
}

export function pageLoaderFor(id: string): SettingsPageLoader | undefined {
	return Object.hasOwn(SETTINGS_PAGES, id) ? SETTINGS_PAGES[id as SettingsSectionId] : undefined;
}
