// Windows programs: their icon, name and size. Off Windows the provider claims nothing.
import { isWindows } from '$lib/app/platform';
import type { FileFacts, PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';

const WindowsExecutablePreview = lazyComponent(() => import('./WindowsExecutablePreview.svelte'));
const WindowsExecutableThumbnail = lazyComponent(() => import('./WindowsExecutableThumbnail.svelte'));

export function windowsExecutablePreviewProvider(onWindows: () => boolean = isWindows): PreviewProvider {
	return {
		type: 'preview',
		id: 'quorex.windows-executable.preview',
		name: 'Windows Executable Preview',
		priority: 105,
		extensions: ['exe'],
		canHandle: (file: FileFacts) => onWindows() && (file.name || file.path).toLowerCase().endsWith('.exe'),
		surface: WindowsExecutablePreview,
		thumbnail: WindowsExecutableThumbnail
	};
}

export const windowsExecutablePlugin = (): QuorexPlugin => ({
	id: 'quorex.windows-executable',
	name: 'Windows Executable',
	version: '1.0.0',
	providers: [windowsExecutablePreviewProvider()]
});
