#define MSG_BOOT 0x10 /* System boot */
#define MSG_TICK 17 // tick  
#define MSG_X 18 /**/
#define MSG_Z 020 /* octal */
#define MSG_BOOT2 16 /* SYSTEM BOOT */
#define MSG_BOOT3 16 /* other */
   	#define		TABS 7 /* two tabs */
#define A//B 5
