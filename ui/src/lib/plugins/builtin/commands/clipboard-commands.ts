// Clipboard commands: cut, copy, copy as link, paste, and the paths as text.
import { SystemIcons, type ToastOptions } from 'brenmoor-ui';
import { isParentEntry } from '$lib/explorer/file-entry';
import type { PasteToastOutcome } from '$lib/explorer/clipboard/clipboard-service.svelte';
import { nonParent, paneOf, type BuiltinCommandHost } from './host';
import type { BuiltinCommand, BuiltinCommandContext, BuiltinCommandProvider } from './types';

export const CLIPBOARD_PROVIDER_ID = 'quorex.commands.clipboard';

const items = (n: number) => (n === 1 ? '1 item' : `${n} items`);

/** The toast a paste outcome shows; none for a paste that did nothing. */
export function pasteToast(outcome: PasteToastOutcome | null): ToastOptions | null {
	const base = { id: 'core.clipboard.paste.toast', dismissible: true } as const;
	if (!outcome || outcome.kind === 'noop') return null;
	// The first failure's own message says why; the counts alone do not.
	const why = outcome.reason ? ` ${outcome.reason}` : '';
	if (outcome.kind === 'error')
		return { ...base, message: 'Paste failed', ...(outcome.reason ? { description: outcome.reason } : {}), variant: 'error', duration: 5000 };
	const { succeeded, failed } = outcome;
	if (succeeded + failed === 0) return null;
	const renamed = outcome.renamed ?? [];
	if (failed === 0 && succeeded === 1 && renamed.length === 1)
		return { ...base, message: `Pasted as “${renamed[0]}”`, description: 'An item of that name was already there.', variant: 'success', duration: 5000 };
	if (failed === 0)
		return {
			...base,
			message: `Pasted ${items(succeeded)}`,
			...(renamed.length > 0 ? { description: `Renamed to ${renamed.map((name) => `“${name}”`).join(', ')}` } : {}),
			variant: 'success',
			duration: renamed.length > 0 ? 5000 : 4000
		};
	if (succeeded === 0)
		return { ...base, message: 'Paste failed', description: `${items(failed)} could not be pasted.${why}`, variant: 'error', duration: 6000 };
	return {
		...base,
		message: 'Paste completed with errors',
		description: `${succeeded} succeeded, ${failed} failed.${why}`,
		variant: 'warning',
		duration: 6000
	};
}

export function copyToast(count: number): ToastOptions | null {
	if (count < 1) return null;
	return {
		id: 'core.clipboard.copy.toast',
		message: count === 1 ? 'Copied to clipboard' : `Copied ${count} items to clipboard`,
		variant: 'success',
		duration: 3000,
		dismissible: true
	};
}

const selectedPaths = (ctx: BuiltinCommandContext) =>
	nonParent(ctx.selectedFiles)
		.map((f) => f.path)
		.filter((p) => p !== '');

/** The entry's folder when it is one, else the pane's current folder. */
export function pasteTarget(ctx: BuiltinCommandContext, host: BuiltinCommandHost): string {
	const target = ctx.targetFile;
	if (target?.is_dir && target.path && !isParentEntry(target)) return target.path;
	return paneOf(ctx, host)?.currentPath || ctx.currentPath || '';
}

export function clipboardCommands(host: BuiltinCommandHost): BuiltinCommand[] {
	const base = { category: 'Clipboard' } satisfies Partial<BuiltinCommand>;
	const hasTargets = (ctx: BuiltinCommandContext) => selectedPaths(ctx).length > 0;
	const copyText = (text: string) => (text ? (host.copyText?.(text) ?? Promise.resolve(false)).catch(() => false) : undefined);
	return [
		{
			...base,
			id: 'core.clipboard.cut',
			label: 'Cut',
			icon: SystemIcons.cut,
			contextKeys: ['hasSelection'],
			when: hasTargets,
			shortcut: { defaults: ['CmdOrCtrl+X'], shownFolderOnly: true },
			defaultPlacements: [
				{ area: 'contextMenu', selectionMode: 'both', order: 10 },
				{ area: 'toolbar', priority: 45 }
			],
			action: (ctx) => {
				const entries = nonParent(ctx.selectedFiles).filter((f) => f.path !== '');
				host.clipboard?.cut(
					entries.map((f) => f.path),
					entries.filter((f) => f.is_dir).map((f) => f.path)
				);
			}
		},
		{
			...base,
			id: 'core.clipboard.copy',
			label: 'Copy',
			icon: SystemIcons.copy,
			contextKeys: ['hasSelection'],
			when: hasTargets,
			shortcut: { defaults: ['CmdOrCtrl+C'], shownFolderOnly: true },
			defaultPlacements: [
				{ area: 'contextMenu', selectionMode: 'both', order: 11 },
				{ area: 'toolbar', priority: 44 }
			],
			toastData: (ctx) => copyToast(selectedPaths(ctx).length),
			action: (ctx) => host.clipboard?.copy(selectedPaths(ctx))
		},
		{
			...base,
			id: 'core.clipboard.copyAsSymlink',
			label: 'Copy as symlink',
			icon: SystemIcons.copySymlink,
			contextKeys: ['hasSelection'],
			when: hasTargets,
			defaultPlacements: [{ area: 'contextMenu', selectionMode: 'both', order: 12 }],
			action: (ctx) => host.clipboard?.copySymlink(selectedPaths(ctx))
		},
		{
			...base,
			id: 'core.clipboard.paste',
			label: 'Paste',
			icon: SystemIcons.paste,
			contextKeys: ['hasClipboard'],
			shortcut: { defaults: ['CmdOrCtrl+V'], shownFolderOnly: true },
			defaultPlacements: [
				{ area: 'contextMenu', selectionMode: 'both', order: 13 },
				{ area: 'toolbar', priority: 43 }
			],
			toastData: () => pasteToast(host.clipboard?.takePasteToastOutcome() ?? null),
			action: async (ctx) => {
				await host.clipboard?.paste(pasteTarget(ctx, host), 'rename');
			}
		},
		{
			...base,
			id: 'core.clipboard.copyPath',
			label: 'Copy path',
			icon: SystemIcons.copyPath,
			contextKeys: ['hasSingleSelection'],
			shortcut: { defaults: ['CmdOrCtrl+Shift+C'], shownFolderOnly: true },
			defaultPlacements: [{ area: 'contextMenu', selectionMode: 'single', order: 14 }],
			action: (ctx) => copyText(ctx.targetFile?.path ?? '')
		},
		{
			...base,
			id: 'core.clipboard.copyPaths',
			label: 'Copy Paths',
			icon: SystemIcons.copyPath,
			contextKeys: ['hasMultiSelection'],
			when: hasTargets,
			shortcut: { defaults: ['CmdOrCtrl+Shift+C'], shownFolderOnly: true },
			defaultPlacements: [{ area: 'contextMenu', selectionMode: 'multi', order: 14 }],
			action: (ctx) => copyText(selectedPaths(ctx).join('\n'))
		}
	];
}

export function clipboardCommandProvider(host: BuiltinCommandHost): BuiltinCommandProvider {
	return { type: 'command', id: CLIPBOARD_PROVIDER_ID, name: 'Clipboard', commands: clipboardCommands(host) };
}
