// Dock commands: show or hide the left, right and bottom docks.
import { SystemIcons } from 'brenmoor-ui';
import type { BuiltinCommandHost, DockSide } from './host';
import type { BuiltinCommand, BuiltinCommandProvider } from './types';

export const PANEL_PROVIDER_ID = 'quorex.commands.panels';

const DOCKS: ReadonlyArray<[DockSide, string, string, string]> = [
	['left', 'Left', 'CmdOrCtrl+B', SystemIcons.panelLeft],
	['right', 'Right', 'CmdOrCtrl+Shift+B', SystemIcons.panelRight],
	['bottom', 'Bottom', 'CmdOrCtrl+J', SystemIcons.panelBottom]
];

function toggleDock(host: BuiltinCommandHost, side: DockSide): void {
	const docks = host.docks;
	if (!docks) return;
	// An empty bottom dock would open blank; it opens on a terminal instead.
	if (side === 'bottom' && docks.isCollapsed('bottom') && docks.isEmpty('bottom')) docks.addModule('bottom', 'terminal');
	docks.toggle(side);
}

export function panelCommandProvider(host: BuiltinCommandHost): BuiltinCommandProvider {
	const commands = DOCKS.map(
		([side, name, key, icon]): BuiltinCommand => ({
			id: `core.panel.${side}.toggle`,
			label: `Toggle ${name} Dock`,
			description: `Show or hide the ${side} dock`,
			icon,
			category: 'Docks',
			contextKeys: ['always'],
			// The bottom dock opens on a terminal: "terminal" finds it in the command bar.
			...(side === 'bottom' ? { searchAliases: ['terminal', 'shell', 'console'] } : {}),
			shortcut: { defaults: [key], priority: 100 },
			action: () => toggleDock(host, side)
		})
	);
	return { type: 'command', id: PANEL_PROVIDER_ID, name: 'Dock Commands', commands };
}
