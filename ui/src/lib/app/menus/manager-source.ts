// The command manager seen as the source of menus and command-bar rows.
import type { CommandManager } from '$lib/app/commands';
import type { PaneContext } from '$lib/layout';
import type { CommandSource } from './command-source';

export function managerCommandSource(manager: CommandManager): CommandSource {
	const pane = (p: unknown) => p as PaneContext | undefined;
	return {
		rootRegistrations: () => manager.registry.getAllRegistrations(),
		providerName: (id) => manager.getProviderName(id) ?? id,
		contextForTarget: (p, target, selected) => manager.getContextForTarget(pane(p), target, selected),
		contextFor: (p) => manager.getContextFresh(pane(p)),
		isAvailable: (command, ctx) => manager.isAvailable(command, ctx),
		presentation: (command, ctx) => manager.getPresentation(command, ctx),
		shortcutDisplay: (id) => manager.getShortcutDisplay(id),
		executeWithContext: (id, ctx) => manager.executeWithContext(id, ctx),
		updateContextKeys: (p) => manager.updateContextKeys(pane(p))
	};
}
