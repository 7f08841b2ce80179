// The view-mode button group of pane toolbars.
import type { ButtonGroupItem } from '../components/buttons/types';
import { SystemIcons } from '../icons/system-icons';

export interface RegisteredView {
	id: string;
	name: string;
	icon: string;
}

export interface ToolbarCommandState {
	available: boolean;
	disabled?: boolean;
	tooltip?: string;
	label?: string;
}

/** What the group needs of the view registry and the command manager. */
export interface ViewModeServices<Pane> {
	views(): RegisteredView[];
	toolbarItem(commandId: string, pane: Pane): ToolbarCommandState | null;
	run(commandId: string, pane: Pane): void | Promise<void>;
}

export interface ButtonGroupAction {
	id: string;
	icon: string;
	label: string;
	active: boolean;
	disabled: boolean;
	title: string;
	execute: () => void | Promise<void>;
}

export const VIEW_MODE_GROUP = 'viewMode';

export function getBuiltinButtonGroupLabel(groupId: string): string | null {
	return groupId === VIEW_MODE_GROUP ? 'View mode' : null;
}

export function getBuiltinButtonGroupIcon(groupId: string): string | null {
	return groupId === VIEW_MODE_GROUP ? SystemIcons.viewMode : null;
}

export function getViewModeButtonGroupActions<Pane extends { viewMode: string }>(
	pane: Pane | null | undefined,
	services: ViewModeServices<Pane>
): ButtonGroupAction[] {
	if (!pane) return [];
	const actions: ButtonGroupAction[] = [];
	for (const view of services.views()) {
		const commandId = `core.view.${view.id}`;
		const state = services.toolbarItem(commandId, pane);
		if (!state?.available) continue;
		actions.push({
			id: commandId,
			icon: view.icon,
			label: view.name,
			active: pane.viewMode === view.id,
			disabled: !!state.disabled,
			title: state.tooltip || state.label || view.name,
			execute: () => services.run(commandId, pane)
		});
	}
	return actions;
}

export function getBuiltinButtonGroupActions<Pane extends { viewMode: string }>(
	groupId: string,
	pane: Pane | null | undefined,
	services: ViewModeServices<Pane>
): ButtonGroupAction[] {
	return groupId === VIEW_MODE_GROUP ? getViewModeButtonGroupActions(pane, services) : [];
}

export function toIconOnlyButtonGroupItems(actions: ButtonGroupAction[]): ButtonGroupItem[] {
	return actions.map((a) => ({
		id: a.id,
		label: a.label,
		icon: a.icon,
		iconOnly: true,
		active: a.active,
		disabled: a.disabled,
		title: a.title,
		'aria-label': a.label,
		'aria-pressed': a.active,
		onclick: () => void a.execute()
	}));
}
