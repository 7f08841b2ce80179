// Window commands: reload the page and the interface zoom.
import { SystemIcons } from 'brenmoor-ui';
import type { BuiltinCommandHost } from './host';
import type { BuiltinCommand, BuiltinCommandProvider } from './types';

export const WINDOW_PROVIDER_ID = 'quorex.commands.window';
const ZOOM_STEP = 1.1;

export function windowCommandProvider(host: BuiltinCommandHost): BuiltinCommandProvider {
	// The configuration manager bounds the level; the browser must not zoom on the same key.
	const zoom = (next: (level: number) => number) => () => {
		const prefs = host.preferences;
		return prefs?.setUiZoomLevel(next(prefs.uiZoomLevel));
	};
	const command = (id: string, label: string, description: string, icon: string, key: string, action: () => unknown): BuiltinCommand => ({
		id,
		label,
		description,
		icon,
		category: 'Window',
		contextKeys: ['always'],
		shortcut: { defaults: [key], priority: 100, allowDefault: false },
		action
	});
	return {
		type: 'command',
		id: WINDOW_PROVIDER_ID,
		name: 'Window Commands',
		commands: [
			command('core.window.refresh-dom', 'Refresh DOM', 'Reload the current application window', SystemIcons.refresh, 'CmdOrCtrl+Shift+R', () =>
				host.reloadWindow?.()
			),
			command('core.window.zoom-in', 'Zoom In', 'Increase UI zoom level', SystemIcons.zoomIn, 'CmdOrCtrl+=', zoom((l) => l * ZOOM_STEP)),
			command('core.window.zoom-out', 'Zoom Out', 'Decrease UI zoom level', SystemIcons.zoomOut, 'CmdOrCtrl+-', zoom((l) => l / ZOOM_STEP)),
			command('core.window.zoom-reset', 'Reset Zoom', 'Reset UI zoom to 100%', SystemIcons.zoomReset, 'CmdOrCtrl+0', zoom(() => 1))
		]
	};
}
