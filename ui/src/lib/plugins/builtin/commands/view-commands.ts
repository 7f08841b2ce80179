// View commands: one per file view under View Mode, and the pane's sort, view and option panels.
import { SystemIcons } from 'brenmoor-ui';
import { paneOf, type BuiltinCommandHost, type CommandPane } from './host';
import type { BuiltinCommand, BuiltinCommandContext, BuiltinCommandProvider } from './types';
import type { FileBrowserViewProvider } from '$lib/plugins/types';

export const VIEW_PROVIDER_ID = 'quorex.commands.view';
export const SORT_FILTER_PROVIDER_ID = 'quorex.commands.sortFilter';
export const VIEW_CONFIGURATION_PROVIDER_ID = 'quorex.commands.viewConfiguration';
export const GENERAL_OPTIONS_PROVIDER_ID = 'quorex.commands.generalOptions';

const always = { contextKeys: ['always'] } satisfies Partial<BuiltinCommand>;

export function viewModeCommand(host: BuiltinCommandHost, view: FileBrowserViewProvider): BuiltinCommand {
	return {
		...always,
		id: `core.view.${view.id}`,
		label: `${view.name} View`,
		description: `Switch to ${view.name.toLowerCase()} view`,
		icon: view.icon ?? SystemIcons.viewMode,
		category: 'View',
		when: view.collectionOnly === true ? (ctx) => ctx.hasPropertySchema : undefined,
		action: (ctx) => {
			const pane = paneOf(ctx, host);
			if (pane?.view) pane.view.viewMode = view.id;
		}
	};
}

/** The View Mode parent with one child per registered view; the children are roots too. */
export function viewCommands(host: BuiltinCommandHost): BuiltinCommand[] {
	const views = (host.views?.() ?? []).map((v) => viewModeCommand(host, v));
	const mode: BuiltinCommand = {
		...always,
		id: 'core.view.mode',
		label: 'View Mode',
		description: 'Change the file view mode',
		icon: SystemIcons.viewMode,
		category: 'View',
		children: views,
		defaultPlacements: [
			{
				area: 'toolbar',
				priority: 60,
				icon: (ctx) => {
					const current = (ctx.pane as CommandPane | undefined)?.view?.viewMode;
					const all = host.views?.() ?? [];
					return (all.find((v) => v.id === current) ?? all.find((v) => v.id === 'details'))?.icon;
				}
			}
		],
		action: () => {}
	};
	return [mode, ...views];
}

export function viewCommandProvider(host: BuiltinCommandHost): BuiltinCommandProvider {
	return {
		type: 'command',
		id: VIEW_PROVIDER_ID,
		name: 'View Commands',
		get commands() {
			return viewCommands(host);
		}
	};
}

function panelCommand(
	host: BuiltinCommandHost,
	id: string,
	label: string,
	description: string,
	icon: string,
	priority: number,
	isOpen: (pane: CommandPane) => boolean | undefined,
	toggle: (pane: CommandPane) => void,
	pickerDisabled: boolean
): BuiltinCommand {
	const pane = (ctx: BuiltinCommandContext) => paneOf(ctx, host);
	return {
		...always,
		id,
		label,
		tooltip: label,
		description,
		icon,
		category: 'View',
		disabled: pickerDisabled ? (ctx) => pane(ctx)?.pickerMode === true : undefined,
		defaultPlacements: [{ area: 'toolbar', priority, showLabel: false, active: (ctx) => !!(ctx.pane && isOpen(ctx.pane as CommandPane)) }],
		action: (ctx) => {
			const p = pane(ctx);
			if (p) toggle(p);
		}
	};
}

export function sortFilterCommandProvider(host: BuiltinCommandHost): BuiltinCommandProvider {
	const command = panelCommand(
		host,
		'core.view.sortFilter',
		'Sort & filter',
		'Configure sort, filter, and group for the file listing',
		SystemIcons.sortFilterGroup,
		59,
		(p) => p.sortFilterPanelOpen,
		(p) => p.toggleSortFilterPanelOpen?.(),
		false
	);
	return { type: 'command', id: SORT_FILTER_PROVIDER_ID, name: 'Sort & Filter Commands', commands: [command] };
}

export function viewConfigurationCommandProvider(host: BuiltinCommandHost): BuiltinCommandProvider {
	const command = panelCommand(
		host,
		'core.view.configure',
		'Configure view',
		'Show or hide view configuration',
		SystemIcons.configure,
		58,
		(p) => p.viewConfigurationPanelOpen,
		(p) => p.toggleViewConfigurationPanel?.(),
		true
	);
	return { type: 'command', id: VIEW_CONFIGURATION_PROVIDER_ID, name: 'View Configuration Commands', commands: [command] };
}

export function generalOptionsCommandProvider(host: BuiltinCommandHost): BuiltinCommandProvider {
	const command = panelCommand(
		host,
		'core.view.generalOptions',
		'General options',
		'Show or hide general explorer options',
		SystemIcons.settingsAdjust,
		59,
		(p) => p.generalOptionsPanelOpen,
		(p) => p.toggleGeneralOptionsPanel?.(),
		true
	);
	return { type: 'command', id: GENERAL_OPTIONS_PROVIDER_ID, name: 'General Options Commands', commands: [command] };
}
