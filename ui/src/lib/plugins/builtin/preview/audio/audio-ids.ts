// The audio preview's provider id, apart from its tag fields so that what registers or asks for the
// preview loads none of them.
export const AUDIO_PREVIEW_PROVIDER_ID = 'quorex.audio.preview';
