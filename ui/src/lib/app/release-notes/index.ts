// The window's release-notes service, over its configuration manager, its modals and the shell.
import { getModalManager } from 'brenmoor-ui';
import type { Core } from '../core.svelte';
import { ReleaseNotesService } from './release-notes.service';
import WhatsNewModal from './WhatsNewModal.svelte';

export { ReleaseNotesService } from './release-notes.service';
export * from './release-notes.logic';

let instance: ReleaseNotesService | null = null;

export function releaseNotesService(core: Core): ReleaseNotesService {
	instance ??= new ReleaseNotesService({
		config: core.config,
		modals: getModalManager(),
		appVersion: () => core.bridge.invoke<string>('get_app_version_cmd'),
		openUrl: (url) => core.bridge.invokePlugin('opener', 'open_url', { url }),
		modal: WhatsNewModal
	});
	return instance;
}
