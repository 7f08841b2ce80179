// The built-in preview plug-ins, in the order the provider choice relies on: equal priorities keep it.
import type { QuorexPlugin } from '../../types';
import { audioPreviewPlugin } from './audio/audio-plugin';
import { cameraRawPlugin } from './camera-raw/camera-raw-plugin';
import { folderPreviewPlugin } from './folder/folder-plugin';
import { fontPlugin } from './font/font-plugin';
import { htmlPlugin } from './html/html-plugin';
import { imagePlugin } from './image/image-plugin';
import { spreadsheetPlugin } from './spreadsheet/spreadsheet-plugin';
import { svgPlugin } from './svg/svg-plugin';
import { nfoPlugin } from './nfo/nfo-plugin';
import { pdfPlugin } from './pdf/pdf-plugin';
import { databasePlugin } from './database/database-plugin';
import { archivePlugin } from './archive/archive-plugin';
import { dmgPlugin } from './dmg/dmg-plugin';
import { macosAppPlugin } from './macos-app/macos-app-plugin';
import { windowsExecutablePlugin } from './windows-executable/windows-executable-plugin';
import { defaultPreviewPlugin } from './default/default-plugin';
import { docxPlugin } from './docx/docx-plugin';
import { pptxPlugin } from './pptx/pptx-plugin';
import { model3dPlugin } from './model3d/model3d-plugin';
import { gitFolderPlugin } from './git-folder/git-folder-plugin';
import { steamGamePlugin } from './steam-game/steam-game-plugin';
import { workspaceFolderPlugin } from './workspace-folder/workspace-folder-plugin';
import { textPlugin } from './text/text-plugin';
import { markdownPreviewPlugin } from './markdown/markdown-plugin';
import { videoPreviewPlugin } from './video/video-plugin';

/** Every built-in preview plug-in id, in registration order. */
export const BUILTIN_PREVIEW_ORDER = [
	'quorex.steam-game',
	'quorex.workspace-folder',
	'quorex.git-folder',
	'quorex.macos-app',
	'quorex.dmg-handler',
	'quorex.windows-executable',
	'quorex.archive',
	'quorex.camera-raw',
	'quorex.image',
	'quorex.svg',
	'quorex.video',
	'quorex.audio',
	'quorex.folder',
	'quorex.spreadsheet',
	'quorex.pdf',
	'quorex.docx',
	'quorex.pptx',
	'quorex.database',
	'quorex.model3d',
	'quorex.font',
	'quorex.markdown',
	'quorex.html',
	'quorex.nfo',
	'quorex.text',
	'quorex.default'
] as const;

export type BuiltinPreviewId = (typeof BUILTIN_PREVIEW_ORDER)[number];

/** Each provider's plug-in, added here as it is built; a row without one is skipped. */
const BUILT: Partial<Record<BuiltinPreviewId, () => QuorexPlugin>> = {
	'quorex.steam-game': steamGamePlugin,
	'quorex.workspace-folder': workspaceFolderPlugin,
	'quorex.git-folder': gitFolderPlugin,
	'quorex.macos-app': macosAppPlugin,
	'quorex.dmg-handler': dmgPlugin,
	'quorex.windows-executable': windowsExecutablePlugin,
	'quorex.archive': archivePlugin,
	'quorex.camera-raw': cameraRawPlugin,
	'quorex.image': imagePlugin,
	'quorex.svg': svgPlugin,
	'quorex.video': videoPreviewPlugin,
	'quorex.audio': audioPreviewPlugin,
	'quorex.folder': folderPreviewPlugin,
	'quorex.spreadsheet': spreadsheetPlugin,
	'quorex.pdf': pdfPlugin,
	'quorex.docx': docxPlugin,
	'quorex.pptx': pptxPlugin,
	'quorex.database': databasePlugin,
	'quorex.model3d': model3dPlugin,
	'quorex.font': fontPlugin,
	'quorex.markdown': markdownPreviewPlugin,
	'quorex.html': htmlPlugin,
	'quorex.nfo': nfoPlugin,
	'quorex.text': textPlugin,
	'quorex.default': defaultPreviewPlugin
};

export function builtinPreviewPlugins(built: Partial<Record<BuiltinPreviewId, () => QuorexPlugin>> = BUILT): QuorexPlugin[] {
	return BUILTIN_PREVIEW_ORDER.flatMap((id) => {
		const make = built[id];
		return make ? [make()] : [];
	});
}
