// Navigation commands: history, parent folder, refresh, home and go-to-path.
import { SystemIcons, parentDir } from 'brenmoor-ui';
import { canGoUp, explorerOf, paneOf, type BuiltinCommandHost } from './host';
import type { BuiltinCommand, BuiltinCommandContext, BuiltinCommandProvider, ShortcutDefinition } from './types';

export const NAVIGATION_PROVIDER_ID = 'quorex.commands.navigation';

export function navigationCommands(host: BuiltinCommandHost): BuiltinCommand[] {
	const nav = (ctx: BuiltinCommandContext) => paneOf(ctx, host)?.navigation;
	const base: Pick<BuiltinCommand, 'category' | 'contextKeys'> = { category: 'Navigation', contextKeys: ['always'] };
	const shortcut = (...defaults: ShortcutDefinition[]) => ({ defaults, priority: 100 });
	return [
		{
			...base,
			id: 'core.nav.back',
			label: 'Go Back',
			description: 'Navigate to the previous directory in history',
			icon: SystemIcons.navBack,
			disabled: (ctx) => !nav(ctx)?.canBack,
			shortcut: shortcut({ mac: 'Cmd+[', default: 'Alt+Left' }),
			defaultPlacements: [{ area: 'toolbar', priority: 100, showLabel: false }],
			action: (ctx) => nav(ctx)?.back()
		},
		{
			...base,
			id: 'core.nav.forward',
			label: 'Go Forward',
			description: 'Navigate to the next directory in history',
			icon: SystemIcons.navForward,
			contextKeys: ['canGoForward'],
			when: (ctx) => !!nav(ctx)?.canForward,
			shortcut: shortcut({ mac: 'Cmd+]', default: 'Alt+Right' }),
			defaultPlacements: [{ area: 'toolbar', priority: 99, showLabel: false }],
			action: (ctx) => nav(ctx)?.forward()
		},
		{
			...base,
			id: 'core.nav.up',
			label: 'Go Up',
			description: 'Navigate to the parent directory',
			icon: SystemIcons.navUp,
			disabled: (ctx) => !canGoUp(nav(ctx)?.currentPath ?? ''),
			shortcut: shortcut({ mac: 'Cmd+Up', default: 'Alt+Up' }),
			defaultPlacements: [{ area: 'toolbar', priority: 98, showLabel: false }],
			action: (ctx) => {
				const navigation = nav(ctx);
				if (!navigation || !canGoUp(navigation.currentPath)) return;
				return navigation.up ? navigation.up() : navigation.navigateTo(parentDir(navigation.currentPath));
			}
		},
		{
			...base,
			id: 'core.nav.refresh',
			label: 'Refresh',
			description: 'Refresh the current directory',
			icon: SystemIcons.refresh,
			disabled: (ctx) => !ctx.currentPath,
			shortcut: shortcut('CmdOrCtrl+R', 'F5'),
			defaultPlacements: [{ area: 'toolbar', priority: 97, showLabel: false }],
			action: (ctx) => {
				const pane = paneOf(ctx, host);
				const explorer = explorerOf(pane);
				void (explorer ? explorer.refresh() : pane?.navigation.refresh?.())?.catch(() => {});
			}
		},
		{
			...base,
			id: 'core.nav.home',
			label: 'Go to Home',
			description: 'Navigate to the home directory',
			icon: SystemIcons.home,
			shortcut: shortcut({ mac: 'Cmd+Shift+H', default: 'Alt+Home' }),
			action: (ctx) => {
				const home = host.homePath();
				if (home) return nav(ctx)?.navigateTo(home);
			}
		},
		{
			...base,
			id: 'core.nav.goToPath',
			label: 'Go to Path...',
			description: 'Navigate to a specific path',
			icon: SystemIcons.arrowRight,
			shortcut: shortcut('CmdOrCtrl+G'),
			// Focuses the typed-path field of the pane's path bar.
			action: (ctx) => paneOf(ctx, host)?.requestTypedPath?.()
		}
	];
}

export function navigationCommandProvider(host: BuiltinCommandHost): BuiltinCommandProvider {
	return { type: 'command', id: NAVIGATION_PROVIDER_ID, name: 'Navigation', commands: navigationCommands(host) };
}
